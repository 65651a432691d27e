#!/bin/bash
# Full rebuild after touching the widely used specification u0.ads, with the
# stand-in compiler: quern against ninja -j1 running the same commands in
# the same order (one chain of edges) on a copy of the same tree. Prints,
# per size, the commands, both times, their ratio and quern's own time per
# command ((quern - ninja) / commands), and checks that both leave the same
# library (tallo -l without its dates). ninja runs each command through
# /bin/sh -c, quern runs it directly, so quern's own time can come out
# below zero; the last column adds what ninja itself spends per command
# (the same chain of edges running `true`), giving quern's own time against
# a runner that costs nothing.
# Usage: full_rebuild.sh BUILD_DIR [N...]   (default N = 1000 4000)
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
set -eu
build=$(cd "${1:-build}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 4000)
bin="$build/bin"
generate="$build/bench/quern/quern_bench_generate"
work="$build/bench-quern-rebuild"
export PATH="$bin:$PATH"
unset KXLOCK

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The library as listed, without the dates that differ from run to run.
listing() { (cd "$1" && tallo -l | grep -v -e 'Entered on' -e 'Changed on' -e 'pdated' -e 'reated'); }

# The commands quern showed, as a ninja file of one chain of edges.
ninja_file() {
  local out=$1 i=0 previous=""
  printf 'rule run\n  command = $cmd\n'
  grep '^        ' "$out" | while read -r line; do
    i=$((i + 1))
    local words=() word cmd=""
    read -r -a words <<< "$line"
    for word in "${words[@]}"; do
      word=${word//\\//}
      if [ ! -e "$word" ] && [ -e "${word%.exe}" ]; then word=${word%.exe}; fi
      cmd="$cmd '$word'"
    done
    printf 'build c%d: run%s\n  cmd =%s\n' "$i" "${previous:+ || $previous}" "$cmd"
    previous="c$i"
  done
}

printf '%-6s %9s %10s %10s %8s %18s %8s %20s\n' N commands "quern s" "ninja s" ratio "own ms/command" library "own ms, free runner"
for n in "${sizes[@]}"; do
  dir="$work/$n"
  if [ ! -f "$dir/ready" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    "$generate" "$n" "$dir/gen" "$bin/ada"
    touch "$dir/ready"
  fi
  rm -rf "$dir/q" "$dir/n"
  cp -a "$dir/gen/quern" "$dir/q"
  cp -a "$dir/gen/quern" "$dir/n"
  touch -d "2020-01-01 11:30" "$dir/q/u0.ads" "$dir/n/u0.ads"
  start=$(now_ms)
  code=0
  (cd "$dir/q" && quern main > "$dir/quern.out") || code=$?
  quern_ms=$(( $(now_ms) - start ))
  if [ "$code" != 2 ]; then echo "quern ended with $code" >&2; tail "$dir/quern.out" >&2; exit 1; fi
  ninja_file "$dir/quern.out" > "$dir/n/build.ninja"
  commands=$(grep -c '^        ' "$dir/quern.out")
  start=$(now_ms)
  (cd "$dir/n" && ninja -j1 > "$dir/ninja.out")
  ninja_ms=$(( $(now_ms) - start ))
  same=different
  if [ "$(listing "$dir/q")" = "$(listing "$dir/n")" ]; then same=same; fi
  rm -rf "$dir/t"
  mkdir -p "$dir/t"
  sed -e 's/^  cmd = .*/  cmd = true/' "$dir/n/build.ninja" > "$dir/t/build.ninja"
  start=$(now_ms)
  (cd "$dir/t" && ninja -j1 > /dev/null)
  true_ms=$(( $(now_ms) - start ))
  awk -v n="$n" -v c="$commands" -v q="$quern_ms" -v j="$ninja_ms" -v s="$same" -v t="$true_ms" 'BEGIN {
    printf "%-6s %9d %10.1f %10.1f %8.2f %18.3f %8s %20.3f\n", n, c, q / 1000, j / 1000, q / j, (q - j) / c, s, (q - j + t) / c }'
done
