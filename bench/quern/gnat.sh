#!/bin/bash
# quern with the GNAT adapters: the full build of a 200-unit project (100
# packages with bodies in ten layers, each withing two packages of the layer
# below, and a main withing the top layer) one compile at a time, with -j8,
# and gnatmake -j8 on a copy, side by side; then whether the library of the
# -j8 build lists (without its dates) as the one-at-a-time build's does.
# Usage: gnat.sh BUILD_DIR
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

generate() {
  local dir=$1 layer n name withs body below a b
  mkdir -p "$dir/obj"
  for layer in 0 1 2 3 4 5 6 7 8 9; do
    for n in 0 1 2 3 4 5 6 7 8 9; do
      name="p${layer}_$n"
      withs=""
      body="      return $n;"
      if [ "$layer" -gt 0 ]; then
        below=$((layer - 1))
        a="p${below}_$n"
        b="p${below}_$(((n + 1) % 10))"
        withs="with $a; with $b;"
        body="      return $a.Value + $b.Value;"
      fi
      printf '%s\npackage %s is\n   function Value return Integer;\nend %s;\n' "$withs" "$name" "$name" > "$dir/$name.ads"
      printf 'package body %s is\n   function Value return Integer is\n   begin\n%s\n   end Value;\nend %s;\n' \
        "$name" "$body" "$name" > "$dir/$name.adb"
    done
  done
  {
    for n in 0 1 2 3 4 5 6 7 8 9; do echo "with p9_$n;"; done
    echo "procedure Main is"
    echo "   Sum : Integer := 0;"
    echo "begin"
    for n in 0 1 2 3 4 5 6 7 8 9; do echo "   Sum := Sum + p9_$n.Value;"; done
    echo "end Main;"
  } > "$dir/main.adb"
  echo "compile all -D obj" > "$dir/QUERN"
}

seconds() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1 || true
  end=$(date +%s%N)
  awk -v d=$((end - start)) 'BEGIN { printf "%.2f", d / 1e9 }'
}
listing() { (cd "$1" && tallo -l | grep -v -e 'Entered on' -e 'Changed on' -e 'pdated' -e 'reated'); }

for tree in one many gnatmake; do generate "$work/$tree"; done
one=$(cd "$work/one" && seconds quern -s -c "$bin/gnat/ada" main.adb)
many=$(cd "$work/many" && seconds quern -s -j8 -c "$bin/gnat/ada" main.adb)
gm=$(cd "$work/gnatmake" && seconds gnatmake -j8 -q -D obj main.adb)
same=different
if [ "$(listing "$work/one")" = "$(listing "$work/many")" ]; then same=same; fi
echo "201 units, full build: quern ${one}s, quern -j8 ${many}s, gnatmake -j8 ${gm}s"
awk -v o="$one" -v m="$many" -v g="$gm" -v s="$same" 'BEGIN {
  printf "quern -j8 is %.2fx faster than one at a time and %.2fx the time of gnatmake -j8; library %s\n", o / m, m / g, s }'
