#!/bin/sh
# The GNAT adapters against gnatmake on a generated project of 200 units
# (100 packages with bodies in ten layers, each withing two packages of the
# layer below, and a main withing the top layer), side by side: the full
# build with quern against gnatmake -j1, then the rebuild after one body was
# touched. Usage: run.sh BUILD_DIR.
set -eu
build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
if ! command -v gnatmake >/dev/null 2>&1 || [ ! -x "$bin/gnat/ada" ]; then
  echo "GNAT or the adapters are missing: nothing measured"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

generate() {
  dir=$1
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
    echo "with Ada.Text_IO;"
    for n in 0 1 2 3 4 5 6 7 8 9; do echo "with p9_$n;"; done
    echo "procedure Main is"
    echo "   Sum : Integer := 0;"
    echo "begin"
    for n in 0 1 2 3 4 5 6 7 8 9; do echo "   Sum := Sum + p9_$n.Value;"; done
    echo "   Ada.Text_IO.Put_Line (Integer'Image (Sum));"
    echo "end Main;"
  } > "$dir/main.adb"
  echo "compile all -D obj" > "$dir/QUERN"
}

seconds() {
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.2f", $2 - $1 }'
}

ratio() { echo "$1 $2" | awk '{ if ($2 > 0) printf "%.2f", $1 / $2; else print "-" }'; }

min() {
  if [ -z "$1" ]; then echo "$2"; else echo "$1 $2" | awk '{ print ($2 < $1) ? $2 : $1 }'; fi
}

# The machine may be busy: each figure is the best of three rounds, the two
# tools taking turns.
kit_full="" gm_full="" kit_one="" gm_one=""
for round in 1 2 3; do
  rm -rf "$work/kit" "$work/gnatmake"
  generate "$work/kit"
  generate "$work/gnatmake"
  kit_full=$(min "$kit_full" "$(cd "$work/kit" && seconds "$bin/quern" -s -c "$bin/gnat/ada" main.adb)")
  gm_full=$(min "$gm_full" "$(cd "$work/gnatmake" && seconds gnatmake -j1 -q -D obj main.adb)")
  touch_time=$(($(date +%s) + 5))
  touch -d "@$touch_time" "$work/kit/p4_5.adb" "$work/gnatmake/p4_5.adb"
  kit_one=$(min "$kit_one" "$(cd "$work/kit" && seconds "$bin/quern" -s)")
  gm_one=$(min "$gm_one" "$(cd "$work/gnatmake" && seconds gnatmake -j1 -q -D obj main.adb)")
done
(cd "$work/kit" && ./main) > "$work/kit.out"
(cd "$work/gnatmake" && ./main) > "$work/gnatmake.out"
cmp -s "$work/kit.out" "$work/gnatmake.out" || echo "the two programs print different results"

echo "201 units          quern    gnatmake -j1   ratio   (best of 3)"
echo "full build         ${kit_full}s   ${gm_full}s          $(ratio "$kit_full" "$gm_full")"
echo "one body touched   ${kit_one}s   ${gm_one}s          $(ratio "$kit_one" "$gm_one")"
