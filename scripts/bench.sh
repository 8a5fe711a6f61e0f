#!/usr/bin/env bash
# Builds the benchmarks in Release and prints one table: each figure against its baseline measured in the same
# run, and the ratio. Figures are CPU time per iteration: the machine is shared, and CPU time is what load
# disturbs least.
#
# Pairing: a benchmark "X_Baseline" (or "X_Baseline/arg") is the baseline of "X" (or "X/arg"). A benchmark with a
# size argument and no baseline ("HostileShape/384", "HostileShape/1536") compares its bytes per second at each
# size with those at its smallest size: a ratio near 1 means time per byte stays flat.
# Every bench/*.sh is run after the table; each prints rows of the same five columns
# ("| figure | value | baseline | baseline value | ratio |"), and gets the build folder in QUENLIX_BENCH_BUILD_DIR.
# Extra arguments go to the benchmark program, e.g. --benchmark_filter=Extract.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build_dir=${QUENLIX_BENCH_BUILD_DIR:-build-bench}
cmake --preset bench -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j2 --target quenlix-bench >/dev/null

results=$(mktemp)
trap 'rm -f "$results"' EXIT
"$build_dir/bench/quenlix-bench" --benchmark_out="$results" --benchmark_out_format=json \
  --benchmark_format=console "$@" >&2

python3 - "$results" <<'PY'
import json, sys

runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
by_name = {b["name"]: b for b in runs}

def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
    return b["cpu_time"] * scale

def time_text(s):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if s >= scale:
            return f"{s / scale:.3g} {unit}"
    return f"{s / 1e-9:.3g} ns"

def rate_text(b):
    return f"{b['bytes_per_second'] / 2**20:.3g} MiB/s"

def baseline_name(name):
    head, slash, arg = name.partition("/")
    return f"{head}_Baseline{slash}{arg}"

print("| figure | value | baseline | baseline value | ratio |")
print("| --- | --- | --- | --- | --- |")
for b in runs:
    name = b["name"]
    head, _, arg = name.partition("/")
    if head.endswith("_Baseline"):
        continue
    base = by_name.get(baseline_name(name))
    if base:
        ratio = seconds(base) / seconds(b)
        print(f"| {name} | {time_text(seconds(b))} | {base['name']} | {time_text(seconds(base))} | {ratio:.2f}x the speed |")
        continue
    sizes = [r for r in runs if r["name"].partition("/")[0] == head and r["name"].partition("/")[2].isdigit()]
    if arg.isdigit() and len(sizes) > 1 and "bytes_per_second" in b:
        smallest = min(sizes, key=lambda r: int(r["name"].partition("/")[2]))
        if smallest is b:
            continue
        ratio = b["bytes_per_second"] / smallest["bytes_per_second"]
        print(f"| {name} KiB | {rate_text(b)} ({time_text(seconds(b))}) | {smallest['name']} KiB | "
              f"{rate_text(smallest)} ({time_text(seconds(smallest))}) | {ratio:.2f} of the bytes/s |")
        continue
    print(f"| {name} | {time_text(seconds(b))} | (none) | | |")
PY

export QUENLIX_BENCH_BUILD_DIR="$build_dir"
shopt -s nullglob
for extra in bench/*.sh; do
  bash "$extra"
done
