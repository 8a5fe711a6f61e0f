"""Rows of the benchmark table from quenlix-grid-bench's JSON output: each grid figure (the median of the runs)
beside the QTableWidget baseline of the same run."""
import json
import sys

AIMS = {"load": "aim ≤ 60 ms at 20,000", "stall": "aim ≤ 16 ms"}


def medians(path):
    found = {}
    for bench in json.load(open(path))["benchmarks"]:
        if bench.get("aggregate_name") != "median":
            continue
        name = bench["run_name"].replace("/manual_time", "")
        found[name] = bench
    return found


def ms(bench, field):
    if field == "stall_ms":
        return bench["stall_ms"]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[bench.get("time_unit", "ns")]
    return bench["real_time"] * scale


def main():
    runs = medians(sys.argv[1])
    figures = [
        ("GridLoad", "real_time", "arrival to all rows in", AIMS["load"]),
        ("GridLoad", "stall_ms", "longest stall while loading", AIMS["stall"]),
        ("GridSort", "real_time", "a header click to the sorted rows painted", None),
        ("GridSort", "stall_ms", "longest stall while sorting", AIMS["stall"]),
        ("GridScroll", "stall_ms", "longest stall while scrolling", AIMS["stall"]),
    ]
    for films in ("25", "2000", "20000"):
        for head, field, what, aim in figures:
            grid = runs.get(f"{head}/{films}")
            base = runs.get(f"{head}_Baseline/{films}")
            if not grid or not base:
                continue
            value, base_value = ms(grid, field), ms(base, field)
            ratio = f"{base_value / value:.2f}x " + ("the speed" if field == "real_time" else "shorter")
            label = f"grid, {int(films):,} films: {what}" + (f" ({aim})" if aim else "")
            print(f"| {label} | {value:.1f} ms | QTableWidget, a queued call a row | {base_value:.1f} ms | {ratio} |")


main()
