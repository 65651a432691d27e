#!/bin/bash
# How the GNAT compiler adapter's cost per compile grows with the library:
# two adapters side by side (BEFORE and AFTER, e.g. a build of the older
# code and this one) on the generator's Ada tree of N packages (2N + 1
# units):
#   per compile  the adapter's own CPU (children excluded: perf stat
#                --no-inherit) compiling one body in a built tree, median
#                of RUNS; both adapters in the same tree, taking turns
#   full build   wall time of `quern -s -c ADA main.adb` from nothing, one
#                compile at a time, each adapter in its own copy
# and gnatmake beside them (-j1: the full build, and one body touched).
# Usage: [RUNS=N] [SHAPE=chain|tree] gnat_scale.sh AFTER_BUILD_DIR BEFORE_ADA [N...]
# (N: the generator's packages, 100 and 500 by default; - for none)
# With PER_COMPILE_ONLY=N1,N2 those sizes get the per-compile figure only
# (their tree is built once with quern -j6 by the AFTER adapter).
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
set -eu
build=$(cd "${1:?AFTER_BUILD_DIR}" && pwd)
before=$(readlink -f "${2:?BEFORE_ADA}")
shift 2
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 500)
[ "${sizes[*]}" != "-" ] || sizes=()
bin="$build/bin"
after="$bin/gnat/ada"
if ! command -v gnatmake >/dev/null 2>&1 || ! command -v perf >/dev/null 2>&1 || [ ! -x "$after" ] ||
  [ ! -x "$before" ]; then
  echo "GNAT, perf or an adapter is missing: nothing measured"
  exit 0
fi
runs=${RUNS:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$bin:$PATH"
unset KXLOCK

generate() {  # N DIR
  rm -rf "$work/generated"
  "$build/bench/quern/quern_bench_generate" "$1" "$work/generated" "$after" "${SHAPE:-chain}" > /dev/null
  rm -rf "$2"
  cp -a "$work/generated/gnat" "$2"
  mkdir -p "$2/obj"
  echo "compile all -D obj" > "$2/QUERN"
}

# Wall seconds of a command, its output dropped.
seconds() {
  local TIMEFORMAT=%R
  { time "$@" > /dev/null 2>&1 || true; } 2>&1
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The adapter's own task-clock in ms for one compile of a touched body.
compile_ms() {  # ADA BODY
  touch "$2"
  perf stat --no-inherit -x, -e task-clock "$1" -D obj "$2" 2>&1 > /dev/null | awk -F, '/task-clock/ { print $1 }'
}

per_compile() {  # N TREE
  local body="u$(($1 / 2)).adb" i b a
  : > "$work/b"
  : > "$work/a"
  (
    cd "$2"
    compile_ms "$after" "$body" > /dev/null  # the index made once
    for i in $(seq "$runs"); do
      compile_ms "$before" "$body" >> "$work/b"
      compile_ms "$after" "$body" >> "$work/a"
    done
  )
  b=$(median < "$work/b")
  a=$(median < "$work/a")
  awk -v n=$((2 * $1 + 1)) -v b="$b" -v a="$a" 'BEGIN {
    printf "%5d units, per compile (adapter CPU, median): before %.2f ms, after %.2f ms (%.1fx)\n", n, b, a, b / a }'
}

gnatmake_figures() {  # N TREE
  local full one
  full=$(cd "$2" && seconds gnatmake -j1 -q -D obj main.adb)
  touch "$2/u$(($1 / 2)).adb"
  one=$(cd "$2" && seconds gnatmake -j1 -q -D obj main.adb)
  echo "$((2 * $1 + 1)) units, gnatmake -j1: full build ${full}s, one body touched ${one}s"
}

for n in ${sizes[@]+"${sizes[@]}"}; do
  generate "$n" "$work/before"
  generate "$n" "$work/after"
  generate "$n" "$work/gnatmake"
  b=$(cd "$work/before" && seconds quern -s -c "$before" main.adb)
  a=$(cd "$work/after" && seconds quern -s -c "$after" main.adb)
  awk -v n=$((2 * n + 1)) -v b="$b" -v a="$a" 'BEGIN {
    printf "%5d units, full build quern -s (wall): before %.2f s, after %.2f s (%.2fx)\n", n, b, a, b / a }'
  per_compile "$n" "$work/after"
  gnatmake_figures "$n" "$work/gnatmake"
  rm -rf "$work/before" "$work/after" "$work/gnatmake"
done

IFS=, read -r -a only <<< "${PER_COMPILE_ONLY:-}"
for n in ${only[@]+"${only[@]}"}; do
  generate "$n" "$work/tree"
  (cd "$work/tree" && quern -s -j6 -c "$after" main.adb > /dev/null 2>&1 || true)
  per_compile "$n" "$work/tree"
  rm -rf "$work/tree"
done
