#!/usr/bin/env bash
# The fast search against memmem, std::string_view::find and the Boyer-Moore-Horspool searcher, on every needle
# the scanners look for in the page it is looked for in: one row a library search and needle, the baseline being
# the hand-written search of the same run; each figure is the median of five runs. Builds what it runs in QUENLIX_BENCH_BUILD_DIR (default build-bench),
# configured by scripts/bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUENLIX_BENCH_BUILD_DIR:-build-bench}
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  cmake --preset bench -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" -j2 --target quenlix-fast-search-bench >/dev/null
results=$(mktemp)
trap 'rm -f "$results"' EXIT
"$build_dir/bench/quenlix-fast-search-bench" --benchmark_out="$results" --benchmark_out_format=json \
  --benchmark_format=console --benchmark_repetitions=5 --benchmark_report_aggregates_only=true >&2
python3 bench/fast_search_table.py "$results"
