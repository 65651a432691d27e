#!/bin/sh
# Builds the sample Ada program of this folder with quern, shows its
# program library, then touches one body and runs quern again: only that
# body is recompiled and the program relinked. With GNAT installed the
# adapters build a real executable, which is run; without it the stand-in
# compiler and binder are used.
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

if command -v gcc >/dev/null 2>&1 && command -v gnatbind >/dev/null 2>&1 && [ -x "$bin/gnat/ada" ]; then
  echo "== GNAT found: building the sample program with the GNAT adapters in $work"
  # The objects go to their own folder.
  echo "compile all -D obj" > QUERN
  run_quern -c "$bin/gnat/ada" hello.adb
  program=./hello
  show_program() {
    echo "\$ $program"
    "$program"
  }
else
  echo "== GNAT is not installed: building the sample program with the stand-ins in $work"
  run_quern -c "$bin/ada" greetings.ads greetings.adb counters.ads counters.adb counters-report.adb hello.adb
  program=hello.exe
  show_program() {
    echo "\$ cat $program"
    cat "$program"
  }
fi
show_program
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
show_program
