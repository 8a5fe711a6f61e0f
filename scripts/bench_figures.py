"""What every benchmark table script reads from Google Benchmark's JSON output, written once."""
import json


def load_runs(path, medians=False):
    """The benchmarks of a JSON output. With medians, the median of each repeated benchmark (named by its run),
    or the plain runs when nothing was repeated."""
    benchmarks = json.load(open(path))["benchmarks"]
    if medians:
        runs = [dict(b, name=b["run_name"]) for b in benchmarks if b.get("aggregate_name") == "median"]
        if runs:
            return runs
    return [b for b in benchmarks if b.get("run_type", "iteration") == "iteration"]


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
    return b["cpu_time"] * scale


def time_text(s):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if s >= scale:
            return f"{s / scale:.3g} {unit}"
    return f"{s / 1e-9:.3g} ns"
