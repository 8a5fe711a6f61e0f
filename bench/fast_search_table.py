"""Rows of the benchmark table from quenlix-fast-search-bench's JSON output.

Usage: fast_search_table.py RESULTS.json. Each benchmark is FastSearch/<searcher>/<page>[ blocks]/<needle>; every library
searcher's row has the hand-written search ("simd") on the same page and needle as its baseline.
"""
import json
import sys

# The machine is shared: each search runs several times and its median is the figure.
benchmarks = json.load(open(sys.argv[1]))["benchmarks"]
runs = [dict(b, name=b["run_name"]) for b in benchmarks if b.get("aggregate_name") == "median"]
if not runs:
    runs = [b for b in benchmarks if b.get("run_type", "iteration") == "iteration"]


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
    return b["cpu_time"] * scale


def time_text(s):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if s >= scale:
            return f"{s / scale:.3g} {unit}"
    return f"{s / 1e-9:.3g} ns"


def parts(name):
    _, searcher, page, needle = name.split("/", 3)
    return searcher, page, needle


simd = {}
for b in runs:
    searcher, page, needle = parts(b["name"])
    if searcher == "simd":
        simd[(page, needle)] = b

for b in runs:
    searcher, page, needle = parts(b["name"])
    base = simd.get((page, needle))
    if searcher == "simd" or base is None:
        continue
    # The needle inside code quotes; "|" would end a cell.
    shown = needle.replace("|", "\\|")
    size = int(b.get("needle_bytes", len(needle.encode())))
    where = f"each film block of the {page.split()[0]} page" if page.endswith(" blocks") else f"the {page} page"
    print(f"| fast search: {searcher}, `{shown}` ({size} B) in {where} | {time_text(seconds(b))} | "
          f"hand-written SIMD | {time_text(seconds(base))} | {seconds(base) / seconds(b):.2f}x the speed |")
