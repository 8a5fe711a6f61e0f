"""The benchmark table: each figure of a Google Benchmark JSON output against its baseline of the same run.

Usage: bench_table.py RESULTS.json CPYTHON.json. Pairing and the rows are described in scripts/bench.sh.
"""
import json, sys

from bench_figures import load_runs, seconds, time_text

runs = load_runs(sys.argv[1])
by_name = {b["name"]: b for b in runs}
cpython = json.load(open(sys.argv[2]))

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

for name, python_seconds in cpython.items():
    b = by_name.get(name)
    if b:
        print(f"| {name} | {time_text(seconds(b))} | CPython re | {time_text(python_seconds)} | "
              f"{python_seconds / seconds(b):.1f}x the speed |")
few, many = by_name.get("ExtractCategoryPage"), by_name.get("ExtractCategoryPage2000Films")
if few and many:
    print(f"| ExtractCategoryPage2000Films per film | {time_text(seconds(many) / 2000)} | ExtractCategoryPage per film | "
          f"{time_text(seconds(few) / 25)} | {(seconds(many) / 2000) / (seconds(few) / 25):.2f}x the time |")
fallbacks = sum(b.get("fallbacks", 0) for b in runs if not b["name"].partition("/")[0].endswith("_Baseline"))
print(f"| pages handed to the pattern rules (Extract*, Hostile*) | {fallbacks:.0f} | | | |")
