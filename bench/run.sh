#!/bin/sh
# Runs every benchmark script under bench/*/run.sh with the build directory.
set -eu
build="${1:-build}"
for script in "$(dirname "$0")"/*/run.sh; do
  [ -f "$script" ] || continue
  echo "== $script"
  sh "$script" "$build"
done
