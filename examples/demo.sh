#!/bin/sh
# Builds the sample Ada program of this folder with quern and the stand-in
# compiler and binder, shows its program library, then touches one body and
# runs quern again: only that body is recompiled and the program relinked.
# Usage: demo.sh BIN_DIR (the directory of the built programs).
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 BIN_DIR" >&2
  exit 1
fi
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/*.ads "$here"/*.adb "$work"
cd "$work"
PATH="$bin:$PATH"
export PATH

# quern ends with 2 when the make is finished.
run_quern() {
  echo "\$ quern $*"
  status=0
  quern "$@" || status=$?
  if [ "$status" -ne 2 ]; then
    echo "quern ended with exit code $status" >&2
    exit 1
  fi
}

echo "== Building the sample program in $work"
run_quern -c "$bin/ada" greetings.ads greetings.adb counters.ads counters.adb counters-report.adb hello.adb
echo
echo "== The program library"
echo "\$ tallo -l"
tallo -l
echo
echo "== Nothing to do"
run_quern
echo
echo "== After touching greetings.adb"
sleep 2
touch greetings.adb
run_quern
echo
echo "\$ cat hello.exe"
cat hello.exe
