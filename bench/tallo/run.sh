#!/bin/sh
# Times the lister on generated libraries of 1,000, 10,000 and 100,000
# units (each with two linked libraries): tallo, tallo -l and tallo -w on
# the most depended-on unit. Best of three runs; peak resident memory.
#   sh bench/tallo/run.sh BUILD_DIRECTORY
set -eu
build="${1:-build}"
if [ ! -x "$build/bin/tallo_bench_generate" ] || [ ! -x "$build/bin/tallo" ]; then
  echo "build tallo and tallo_bench_generate in $build first" >&2
  exit 1
fi
bin="$(cd "$build/bin" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
printf "%8s  %-18s %9s %10s %9s %10s\n" units command seconds peak_kb lines file_kb
for units in 1000 10000 100000; do
  dir="$work/lib$units"
  most=$("$bin/tallo_bench_generate" "$dir" "$units")
  file_kb=$(( $(wc -c < "$dir/ada.lib") / 1024 ))
  for args in "" "-l" "-w $most"; do
    best=""
    peak=0
    for attempt in 1 2 3; do
      # shellcheck disable=SC2086
      (cd "$dir" && /usr/bin/time -f "%e %M" -o "$work/time" "$bin/tallo" $args > "$work/out")
      read -r seconds kb < "$work/time"
      if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" "BEGIN { exit !(a < b) }"; then best=$seconds; fi
      [ "$kb" -gt "$peak" ] && peak=$kb
    done
    printf "%8s  %-18s %9s %10s %9s %10s\n" "$units" "tallo $args" "$best" "$peak" "$(wc -l < "$work/out")" "$file_kb"
  done
done
