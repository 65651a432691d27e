#!/bin/bash
# Compares quern with ninja and gnatmake on the same dependency graph of N
# library packages (N = 1,000 and 10,000): the no-op (everything up to
# date) and the first decision after touching one body and after touching
# one widely used specification.
#   quern     -s main (no-op), -O -s main (decision: writes the one-step
#             batch file for the first compile, runs nothing)
#   ninja     ninja (no-op), ninja -n (decision: the commands it would run)
#   gnatmake  gnatmake -q main (no-op), gnatmake -n main (decision)
# Usage: run.sh BUILD_DIR [N...]; the trees are kept in BUILD_DIR/bench-quern
# (making them the first time takes some minutes for N = 10,000: the
# gnatmake tree is compiled once). RUNS sets the number of runs per figure.
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
set -eu
build=$(cd "${1:-build}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000)
bin="$build/bin"
generate="$build/bench/quern/quern_bench_generate"
work="$build/bench-quern"
runs=${RUNS:-5}
export PATH="$bin:$PATH"

have() { command -v "$1" >/dev/null 2>&1; }

# Best of $runs wall-clock times of a command, in milliseconds.
best_ms() {
  local best=""
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    local us=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  printf '%d.%03d' $((best / 1000)) $((best % 1000))
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

setup() {
  local n=$1 dir="$work/$n"
  if [ ! -f "$dir/ready" ]; then
    rm -rf "$dir"
    echo "generating N=$n in $dir" >&2
    "$generate" "$n" "$dir" "$bin/ada"
    if have ninja; then (cd "$dir/ninja" && ninja -j "$(nproc)" >/dev/null); fi
    if have gnatmake; then
      echo "compiling the gnatmake tree (N=$n)" >&2
      (cd "$dir/gnat" && gnatmake -q -j"$(nproc)" main)
    fi
    touch "$dir/ready"
  fi
}

# The same unit touched in every tree (dated now, after everything else),
# or given back the date the generator gave every source.
touch_unit() {
  local dir=$1 file=$2
  shift 2
  for tree in quern ninja gnat; do
    [ -f "$dir/$tree/$file" ] && touch "$@" "$dir/$tree/$file"
  done
  return 0
}
generated_date=(-d "2020-01-01 10:00:00")

measure() {
  local n=$1 dir="$work/$1"
  local q_noop n_noop g_noop q_body n_body g_body q_spec n_spec g_spec
  q_noop=$(cd "$dir/quern" && best_ms quern -s main)
  n_noop=$(have ninja && cd "$dir/ninja" && best_ms ninja || echo 0)
  g_noop=$(have gnatmake && cd "$dir/gnat" && best_ms gnatmake -q main || echo 0)
  touch_unit "$dir" "u$((n / 2)).adb"
  q_body=$(cd "$dir/quern" && best_ms quern -O -s main)
  n_body=$(have ninja && cd "$dir/ninja" && best_ms ninja -n || echo 0)
  g_body=$(have gnatmake && cd "$dir/gnat" && best_ms gnatmake -n main || echo 0)
  touch_unit "$dir" "u0.ads"
  q_spec=$(cd "$dir/quern" && best_ms quern -O -s main)
  n_spec=$(have ninja && cd "$dir/ninja" && best_ms ninja -n || echo 0)
  g_spec=$(have gnatmake && cd "$dir/gnat" && best_ms gnatmake -n main || echo 0)
  # Put the trees back in their up-to-date state.
  touch_unit "$dir" "u$((n / 2)).adb" "${generated_date[@]}"
  touch_unit "$dir" "u0.ads" "${generated_date[@]}"
  rm -f "$dir/quern/QUERNTMP.BAT" "$dir/quern/QUERNTMP.ARG"
  printf '%-8s %-22s %10s %10s %10s %12s %15s\n' "$n" "no-op" "$q_noop" "$n_noop" "$g_noop" \
    "$(ratio "$q_noop" "$n_noop")" "$(ratio "$q_noop" "$g_noop")"
  printf '%-8s %-22s %10s %10s %10s %12s %15s\n' "$n" "one body touched" "$q_body" "$n_body" "$g_body" \
    "$(ratio "$q_body" "$n_body")" "$(ratio "$q_body" "$g_body")"
  printf '%-8s %-22s %10s %10s %10s %12s %15s\n' "$n" "widely used spec" "$q_spec" "$n_spec" "$g_spec" \
    "$(ratio "$q_spec" "$n_spec")" "$(ratio "$q_spec" "$g_spec")"
}

mkdir -p "$work"
for n in "${sizes[@]}"; do setup "$n"; done
echo "milliseconds, best of $runs runs"
printf '%-8s %-22s %10s %10s %10s %12s %15s\n' "N" "case" "quern" "ninja" "gnatmake" "quern/ninja" "quern/gnatmake"
for n in "${sizes[@]}"; do measure "$n"; done
# The reload after one compile, entry by entry against a full load.
if [ -x "$build/bench/quern/quern_reload_bench" ]; then "$build/bench/quern/quern_reload_bench"; fi
