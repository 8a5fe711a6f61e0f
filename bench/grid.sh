#!/usr/bin/env bash
# The film grid with 25, 2,000 and 20,000 films against the QTableWidget it replaced, in the same run
# (bench/grid/GridBench.cpp): the time from a listing's arrival to all its rows in and painted, and the window
# thread's longest stall while loading, sorting by a header and scrolling. The aim: 20,000 rows in at most 60 ms,
# no stall over 16 ms (one frame). Prints rows of the benchmark table,
# | figure | value | baseline | baseline value | ratio |; each figure is the median of GRID_REPETITIONS runs
# (default 5). Runs on Qt's offscreen platform. The grid needs a build with the window in it, so this builds in
# QUENLIX_BENCH_BUILD_DIR (default build-bench) plus "-window", as startup.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${QUENLIX_BENCH_BUILD_DIR:-build-bench}-window
repetitions=${GRID_REPETITIONS:-5}
build_log=$(mktemp)
results=$(mktemp)
trap 'rm -f "$build_log" "$results"' EXIT
if ! { cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUENLIX_BUILD_TESTS=OFF -DQUENLIX_BUILD_BENCH=ON &&
  cmake --build "$build_dir" -j2 --target quenlix-grid-bench; } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  exit 1
fi
program=$(find "$build_dir" -type f -name quenlix-grid-bench -perm -u+x | head -n1)
QT_QPA_PLATFORM=offscreen "$program" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_out="$results" --benchmark_out_format=json --benchmark_format=console >&2
python3 bench/grid/table.py "$results"
