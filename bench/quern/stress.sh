#!/bin/bash
# Several compiles at once on one library, repeated: a 1,000-unit project
# (N) is rebuilt after touching its widely used specification with -j16,
# REPEAT times (default 20), each from the same state. Every run must end
# with exit code 2 within TIMEOUT seconds (no deadlock), and leave a
# library that reads without a report and lists (without its dates) as the
# one-at-a-time rebuild leaves it (no lost unit, no damaged library).
# Usage: stress.sh BUILD_DIR [N [REPEAT [JOBS]]]
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
set -eu
build=$(cd "${1:-build}" && pwd)
n=${2:-1000}
repeat=${3:-20}
jobs=${4:-16}
timeout=${TIMEOUT:-900}
bin="$build/bin"
work="$build/bench-quern-stress/$n"
export PATH="$bin:$PATH"
unset KXLOCK

listing() { (cd "$1" && tallo -l | grep -v -e 'Entered on' -e 'Changed on' -e 'pdated' -e 'reated'); }

if [ ! -f "$work/ready" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  "$build/bench/quern/quern_bench_generate" "$n" "$work/gen" "$bin/ada"
  rm -rf "$work/one"
  cp -a "$work/gen/quern" "$work/one"
  touch -d "2020-01-01 11:30" "$work/one/u0.ads"
  (cd "$work/one" && quern -s main) || [ $? = 2 ]
  listing "$work/one" > "$work/expected"
  touch "$work/ready"
fi
ok=0
for i in $(seq "$repeat"); do
  rm -rf "$work/many"
  cp -a "$work/gen/quern" "$work/many"
  touch -d "2020-01-01 11:30" "$work/many/u0.ads"
  start=$(date +%s)
  code=0
  (cd "$work/many" && timeout "$timeout" quern -s "-j$jobs" main > "$work/many.out" 2>&1) || code=$?
  seconds=$(( $(date +%s) - start ))
  reports=$(cd "$work/many" && tallo -l 2>&1 | grep -c 'tallo:' || true)
  if [ "$code" = 2 ] && [ "$reports" = 0 ] && listing "$work/many" | cmp -s - "$work/expected"; then
    ok=$((ok + 1))
    echo "run $i: same library, ${seconds}s"
  else
    echo "run $i: FAILED (exit $code, $reports library reports, ${seconds}s)"
    tail -5 "$work/many.out"
  fi
done
echo "$ok of $repeat runs of -j$jobs on $n units: nothing lost, library intact"
[ "$ok" = "$repeat" ]
