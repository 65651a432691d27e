#!/bin/bash
# Several compiles at once on one library, repeated: a 1,000-unit project
# (N) is rebuilt with -j16, REPEAT times (default 20), each from the same
# state, after touching its widely used specification (TOUCH=hub, the
# default: its dependents are compiled as what they depend on is) or every
# body (TOUCH=bodies: the bodies depend on no other compile, so JOBS of them
# run at once all along). Every run must end with exit code 2 within
# TIMEOUT seconds (no deadlock), and leave a library that reads without a
# report and lists (without its dates) as the one-at-a-time rebuild leaves
# it (no lost unit, no damaged library). The most compiles seen running at
# once is reported.
# Usage: [TOUCH=hub|bodies] stress.sh BUILD_DIR [N [REPEAT [JOBS]]]
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
set -eu
build=$(cd "${1:-build}" && pwd)
n=${2:-1000}
repeat=${3:-20}
jobs=${4:-16}
timeout=${TIMEOUT:-900}
bin="$build/bin"
touch_what=${TOUCH:-hub}
work="$build/bench-quern-stress/$n-$touch_what"
export PATH="$bin:$PATH"
unset KXLOCK

listing() { (cd "$1" && tallo -l | grep -v -e 'Entered on' -e 'Changed on' -e 'pdated' -e 'reated'); }
touch_sources() {
  if [ "$touch_what" = bodies ]; then
    touch -d "2020-01-01 11:30" "$1"/u*.adb
  else
    touch -d "2020-01-01 11:30" "$1/u0.ads"
  fi
}
# The most stand-in compiles running at once, sampled until the file $1
# appears.
most_at_once() {
  local most=0 now
  while [ ! -e "$1" ]; do
    now=$(ps -eo args= | grep -c "^$bin/ada " || true)
    [ "$now" -gt "$most" ] && most=$now
    sleep 0.05
  done
  echo "$most"
}

if [ ! -f "$work/ready" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  "$build/bench/quern/quern_bench_generate" "$n" "$work/gen" "$bin/ada"
  rm -rf "$work/one"
  cp -a "$work/gen/quern" "$work/one"
  touch_sources "$work/one"
  (cd "$work/one" && quern -s main) || [ $? = 2 ]
  listing "$work/one" > "$work/expected"
  touch "$work/ready"
fi
ok=0
for i in $(seq "$repeat"); do
  rm -rf "$work/many"
  cp -a "$work/gen/quern" "$work/many"
  touch_sources "$work/many"
  start=$(date +%s)
  code=0
  rm -f "$work/ended" "$work/most"
  most_at_once "$work/ended" > "$work/most" &
  (cd "$work/many" && timeout "$timeout" quern -s "-j$jobs" main > "$work/many.out" 2>&1) || code=$?
  touch "$work/ended"
  wait
  seconds=$(( $(date +%s) - start ))
  most=$(cat "$work/most")
  reports=$(cd "$work/many" && tallo -l 2>&1 | grep -c 'tallo:' || true)
  if [ "$code" = 2 ] && [ "$reports" = 0 ] && listing "$work/many" | cmp -s - "$work/expected"; then
    ok=$((ok + 1))
    echo "run $i: same library, ${seconds}s, at most $most compiles at once"
  else
    echo "run $i: FAILED (exit $code, $reports library reports, ${seconds}s, at most $most at once)"
    tail -5 "$work/many.out"
  fi
done
echo "$ok of $repeat runs of -j$jobs on $n units: nothing lost, library intact"
[ "$ok" = "$repeat" ]
