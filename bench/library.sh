#!/usr/bin/env bash
# The film library at a million generated films (bench/LibraryBench.cpp), in rows of the benchmark table,
# | figure | value | baseline | baseline value | ratio |: the first 50 results of searches of one, two and three
# characters beside a plain LIKE '%...%' scan of the same table, and beside the demo site answering the same search
# over loopback; the same searches while new films wait outside the index; recording a 25-film listing (the writer
# thread's CPU time, over enough listings to include the index's batches) beside the same rows into the films
# table alone; the longest a caller waited; the file's bytes per film beside the films table and its key index.
# The films are generated once a run into a temporary folder; LIBRARY_BENCH_FILMS sets how many (default 1000000),
# and LIBRARY_BENCH_DIR names a folder that keeps the generated file for the next run instead.
# Builds in QUENLIX_BENCH_BUILD_DIR (default build-bench), as scripts/bench.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${QUENLIX_BENCH_BUILD_DIR:-build-bench}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake --preset bench -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" -j2 --target quenlix-library-bench quenlix-demo-site >/dev/null

work=$(mktemp -d)
site_pid=
cleanup() {
  if [ -n "$site_pid" ]; then
    kill "$site_pid" 2>/dev/null || true
    wait "$site_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build_dir/demo/quenlix-demo-site" --port 0 >"$work/site.out" 2>&1 &
site_pid=$!
for _ in $(seq 100); do
  if grep -q '^listening on ' "$work/site.out"; then
    break
  fi
  sleep 0.1
done
site_root=$(sed -n 's/^listening on //p' "$work/site.out" | head -n 1)

QUENLIX_LIBRARY_BENCH_FILMS=${LIBRARY_BENCH_FILMS:-1000000} QUENLIX_LIBRARY_BENCH_DIR="${LIBRARY_BENCH_DIR:-$work}" \
  QUENLIX_DEMO_SITE_ROOT="$site_root" \
  "$build_dir/bench/quenlix-library-bench" --benchmark_out="$work/results.json" --benchmark_out_format=json \
  --benchmark_format=console >&2

python3 - "$work/results.json" <<'PY'
import json, sys

runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type", "iteration") == "iteration"}

def seconds(b, real=False):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
    return (b["real_time"] if real else b["cpu_time"]) * scale

def ratio(x):
    return f"{x:.2f}" if x < 10 else f"{x:.0f}"

def text(s):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if s >= scale:
            return f"{s / scale:.3g} {unit}"
    return f"{s / 1e-9:.3g} ns"

sizes = runs["FileBytesPerFilm/iterations:1"]
films = f"{sizes['films']:,.0f}"
queries = {"1char_common": ("星", "≤ 20 ms"), "1char_rare": ("饕", "≤ 20 ms"), "2chars_common": ("流浪", "≤ 20 ms"),
           "2chars_rare": ("饕餮", "≤ 20 ms"), "3chars_common": ("退休警", "≤ 5 ms"), "3chars_rare": ("深海旅", "≤ 5 ms"),
           "3chars_none": ("无此片", "≤ 5 ms")}
for key, (query, aim) in queries.items():
    ours, like = runs[f"LibrarySearch/{key}"], runs[f"LibrarySearch_Baseline/{key}"]
    print(f"| library search \"{query}\", first 50 of {films} films ({ours['found']:.0f} shown; aim {aim}) | "
          f"{text(seconds(ours))} | LIKE '%{query}%' scan of the films table | {text(seconds(like))} | "
          f"{ratio(seconds(like) / seconds(ours))}x the speed |")
site = runs.get("SiteSearch/1char_common")
if site and not site.get("error_occurred"):
    ours = runs["LibrarySearch/1char_common"]
    print(f"| library search \"星\" (wall time) | {text(seconds(ours, True))} | the demo site's search \"星\" over loopback, "
          f"fetched and extracted (wall time) | {text(seconds(site, True))} | "
          f"{ratio(seconds(site, True) / seconds(ours, True))}x the speed |")
for key, (query, aim) in queries.items():
    waiting, ours = runs[f"LibrarySearch_Waiting/{key}"], runs[f"LibrarySearch/{key}"]
    print(f"| library search \"{query}\" with {waiting['waiting']:.0f} new films waiting outside the index "
          f"({waiting['found']:.0f} shown; aim {aim}) | {text(seconds(waiting))} | the same search with none waiting | "
          f"{text(seconds(ours))} | {ratio(seconds(waiting) / seconds(ours))}x the time |")
record = next(b for name, b in runs.items() if name.startswith("RecordListing25/"))
plain = runs["RecordListing25_Baseline"]
print(f"| record a 25-film listing, writer thread CPU, mean of {record['iterations']:,} listings, the index's batches "
      f"included (aim ≤ 1 ms) | {text(seconds(record, True))} | "
      f"the same rows into the films table alone | {text(seconds(plain))} | "
      f"{seconds(record, True) / seconds(plain):.1f}x the time |")
print(f"| longest a record call held its caller (the window thread), wall time | "
      f"{text(record['longest_caller_wait_ns'] * 1e-9)} | the same call's longest CPU time on the caller | "
      f"{text(record['longest_caller_cpu_ns'] * 1e-9)} | |")
print(f"| bytes per film, search index included (aim ≤ 1024) | {sizes['bytes_per_film']:.0f} | "
      f"the films table and its key index alone | {sizes['plain_bytes_per_film']:.0f} | "
      f"{sizes['bytes_per_film'] / sizes['plain_bytes_per_film']:.2f}x the size |")
print(f"| open the library of {films} films after a clean close | {text(sizes['open_seconds'])} | (none) | | |")
print(f"| its full integrity check, run at the start after a killed session (wall time) | "
      f"{text(sizes['integrity_check_seconds'])} | (none) | | |")
if sizes["generate_seconds"] > 0:
    print(f"| generate the films in 1000-film listings | {text(sizes['generate_seconds'])} | (none) | | |")
PY
