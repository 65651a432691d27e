#!/bin/sh
# Times the lister on generated libraries of 1,000, 10,000 and 100,000
# units (each with two linked libraries): tallo, tallo -l and tallo -w on
# the most depended-on unit. Wall and CPU seconds are the best of nine runs;
# peak resident memory is measured by GNU time where it is installed.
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
for units in 1000 10000 100000; do
  "$bin/tallo_bench_generate" "$work/lib$units" "$units" > "$work/most$units"
done
python3 - "$bin/tallo" "$work" <<'PY'
import os, subprocess, sys, time
tallo, work = sys.argv[1], sys.argv[2]
print(f"{'units':>8}  {'command':<22}{'wall_s':>8}{'cpu_s':>8}{'peak_kb':>10}{'lines':>10}{'file_kb':>9}")
for units in (1000, 10000, 100000):
    directory = f"{work}/lib{units}"
    most = open(f"{work}/most{units}").read().strip()
    file_kb = os.path.getsize(f"{directory}/ada.lib") // 1024
    for args in ([], ["-l"], ["-w", most]):
        wall = cpu = None
        peak = lines = 0
        for _ in range(9):
            with open(f"{work}/out", "wb") as out:
                start = time.perf_counter()
                child = subprocess.Popen([tallo] + args, cwd=directory, stdout=out)
                _, status, usage = os.wait4(child.pid, 0)
                elapsed = time.perf_counter() - start
            if status != 0:
                sys.exit(f"tallo {' '.join(args)} failed with status {status}")
            used = usage.ru_utime + usage.ru_stime
            wall = elapsed if wall is None else min(wall, elapsed)
            cpu = used if cpu is None else min(cpu, used)
            peak = max(peak, usage.ru_maxrss)
        with open(f"{work}/out", "rb") as out:
            lines = sum(1 for _ in out)
        # The child of a fork starts with the script's own memory; GNU time
        # reports the program's alone.
        if os.path.exists("/usr/bin/time"):
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", f"{work}/peak", tallo] + args, cwd=directory,
                           stdout=subprocess.DEVNULL, check=True)
            peak = int(open(f"{work}/peak").read().split()[-1])
        command = " ".join(["tallo"] + args)
        print(f"{units:>8}  {command:<22}{wall:>8.3f}{cpu:>8.3f}{peak:>10}{lines:>10}{file_kb:>9}")
PY
