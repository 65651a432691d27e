#!/bin/sh
# Times the formatter on generated Ada sources of 50,000, 200,000 and
# 800,000 lines with the kit's sorel.cnf: lines per second and peak
# resident memory (best of three runs; the screen echo goes to /dev/null).
# Then, where GNAT is installed, on each of its run-time sources in memory.
#   sh bench/sorel/run.sh BUILD_DIRECTORY
set -eu
build="${1:-build}"
if [ ! -x "$build/bin/sorel_bench_generate" ] || [ ! -x "$build/bin/sorel" ] ||
   [ ! -x "$build/bin/sorel_bench_gnat" ]; then
  echo "build sorel, sorel_bench_generate and sorel_bench_gnat in $build first" >&2
  exit 1
fi
bin="$(cd "$build/bin" && pwd)"
cnf="$(cd "$(dirname "$0")/../../dist" && pwd)/sorel.cnf"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
cp "$cnf" "$work/sorel.cnf"
printf "%9s %9s %12s %10s %9s\n" lines seconds lines_per_s peak_kb file_kb
for size in 50000 200000 800000; do
  lines=$("$bin/sorel_bench_generate" "$work/source.gen" "$size")
  file_kb=$(( $(wc -c < "$work/source.gen") / 1024 ))
  best=""
  peak=0
  for attempt in 1 2 3; do
    cp "$work/source.gen" "$work/bench.ada"
    (cd "$work" && /usr/bin/time -f "%e %M" -o "$work/time" "$bin/sorel" bench.ada > /dev/null) || true
    read -r seconds kb < "$work/time"
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" "BEGIN { exit !(a < b) }"; then best=$seconds; fi
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  rate=$(awk -v l="$lines" -v s="$best" "BEGIN { if (s > 0) printf \"%d\", l / s; else print \"-\" }")
  printf "%9s %9s %12s %10s %9s\n" "$lines" "$best" "$rate" "$peak" "$file_kb"
done
echo
"$bin/sorel_bench_gnat" "$cnf" || echo "(GNAT's run-time sources: not measured)"
