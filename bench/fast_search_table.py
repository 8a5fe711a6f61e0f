"""Rows of the benchmark table from quenlix-fast-search-bench's JSON output.

Usage: fast_search_table.py RESULTS.json. Each benchmark is FastSearch/<searcher>/<page>[ blocks]/<needle>; every library
searcher's row has the hand-written search ("simd") on the same page and needle as its baseline.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from bench_figures import load_runs, seconds, time_text  # noqa: E402

# The machine is shared: each search runs several times and its median is the figure.
runs = load_runs(sys.argv[1], medians=True)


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
