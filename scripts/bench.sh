#!/usr/bin/env bash
# Builds the benchmarks in Release and prints one table: each figure against its baseline measured in the same
# run, and the ratio. Figures are CPU time per iteration: the machine is shared, and CPU time is what load
# disturbs least.
#
# Pairing: a benchmark "X_Baseline" (or "X_Baseline/arg") is the baseline of "X" (or "X/arg"). A benchmark with a
# size argument and no baseline ("HostileShape/384", "HostileShape/1536") compares its bytes per second at each
# size with those at its smallest size: a ratio near 1 means time per byte stays flat.
# The extraction benchmarks are also compared with CPython: bench/extraction_re.py does the same extraction with
# the re module on the same pages (written out by quenlix-extraction-pages), checks that its rows are Quenlix's,
# and its CPU time per page gives the "CPython re" rows. "fallbacks" counts the pages the scanning extractors
# handed to the pattern rules.
# Every bench/*.sh is run after the table; each prints rows of the same five columns
# ("| figure | value | baseline | baseline value | ratio |"), and gets the build folder in QUENLIX_BENCH_BUILD_DIR.
# Extra arguments go to the benchmark program, e.g. --benchmark_filter=Extract.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build_dir=${QUENLIX_BENCH_BUILD_DIR:-build-bench}
cmake --preset bench -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j2 --target quenlix-bench quenlix-extraction-pages >/dev/null

results=$(mktemp)
pages=$(mktemp -d)
trap 'rm -rf "$results" "$pages"' EXIT
"$build_dir/bench/quenlix-bench" --benchmark_out="$results" --benchmark_out_format=json \
  --benchmark_format=console "$@" >&2
"$build_dir/bench/quenlix-extraction-pages" "$pages"
python3 bench/extraction_re.py "$pages" >"$pages/cpython.json"

python3 scripts/bench_table.py "$results" "$pages/cpython.json"

export QUENLIX_BENCH_BUILD_DIR="$build_dir"
shopt -s nullglob
for extra in bench/*.sh; do
  bash "$extra"
done
