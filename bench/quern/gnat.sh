#!/bin/bash
# quern with the GNAT adapters: the full build of a 201-unit project (the
# Ada tree of bench/quern's generator) one compile at a time, with -j8,
# and gnatmake -j8 on a copy, side by side; then whether the library of the
# -j8 build lists (without its dates) as the one-at-a-time build's does.
# With ROUNDS=N the three builds are made N times, side by side in each
# round, and the best, the median and the spread of each figure follow.
# SHAPE=tree takes the generator's project whose units are found a few
# compiles deep; the default, SHAPE=chain, the one found one unit per
# compile along a chain of bodies (see generate.cc).
# Usage: [ROUNDS=N] [SHAPE=chain|tree] gnat.sh BUILD_DIR
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
set -eu
build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
if ! command -v gnatmake >/dev/null 2>&1 || [ ! -x "$bin/gnat/ada" ]; then
  echo "GNAT or the adapters are missing: nothing measured"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$bin:$PATH"
unset KXLOCK

# The generator's Ada tree: 100 packages (specification and body, each
# withing earlier ones) and a main procedure.
generate() {
  "$build/bench/quern/quern_bench_generate" 100 "$work/generated" "$bin/gnat/ada" "${SHAPE:-chain}" > /dev/null
  cp -a "$work/generated/gnat" "$1"
  mkdir -p "$1/obj"
  echo "compile all -D obj" > "$1/QUERN"
}

seconds() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1 || true
  end=$(date +%s%N)
  awk -v d=$((end - start)) 'BEGIN { printf "%.2f", d / 1e9 }'
}
listing() { (cd "$1" && tallo -l | grep -v -e 'Entered on' -e 'Changed on' -e 'pdated' -e 'reated'); }

rounds=${ROUNDS:-1}
results="$work/results"
for round in $(seq "$rounds"); do
  for tree in one many gnatmake; do
    rm -rf "$work/generated" "$work/$tree"
    generate "$work/$tree"
  done
  one=$(cd "$work/one" && seconds quern -s -c "$bin/gnat/ada" main.adb)
  many=$(cd "$work/many" && seconds quern -s -j8 -c "$bin/gnat/ada" main.adb)
  gm=$(cd "$work/gnatmake" && seconds gnatmake -j8 -q -D obj main.adb)
  same=different
  if [ "$(listing "$work/one")" = "$(listing "$work/many")" ]; then same=same; fi
  echo "201 units (${SHAPE:-chain}), full build: quern ${one}s, quern -j8 ${many}s, gnatmake -j8 ${gm}s"
  awk -v o="$one" -v m="$many" -v g="$gm" -v s="$same" 'BEGIN {
    printf "quern -j8 is %.2fx faster than one at a time and %.2fx the time of gnatmake -j8; library %s\n", o / m, m / g, s }'
  echo "$one $many $gm" >> "$results"
done
if [ "$rounds" -gt 1 ]; then
  awk '
    { for (c = 1; c <= 3; ++c) v[c, NR] = $c; v[4, NR] = $1 / $2; v[5, NR] = $2 / $3 }
    END {
      split("quern,quern -j8,gnatmake -j8,quern / quern -j8,quern -j8 / gnatmake -j8", name, ",")
      for (c = 1; c <= 5; ++c) {
        for (i = 1; i <= NR; ++i) x[i] = v[c, i]
        for (i = 2; i <= NR; ++i) for (j = i; j > 1 && x[j - 1] > x[j]; --j) { t = x[j]; x[j] = x[j - 1]; x[j - 1] = t }
        median = NR % 2 ? x[(NR + 1) / 2] : (x[NR / 2] + x[NR / 2 + 1]) / 2
        best = c == 4 ? x[NR] : x[1]
        printf "%-30s best %.2f  median %.2f  spread %.2f-%.2f\n", name[c], best, median, x[1], x[NR]
      }
    }' "$results"
fi
