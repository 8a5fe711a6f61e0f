#!/usr/bin/env bash
# Peak RSS of fetching, unpacking, decoding and extracting one large page, each case in a process of its own,
# as rows of the benchmark table: | figure | value | baseline | baseline value | ratio |, the baseline being the
# target. Builds what it runs in QUENLIX_BENCH_BUILD_DIR (default build-bench), configured by scripts/bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUENLIX_BENCH_BUILD_DIR:-build-bench}
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  cmake --preset bench -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" -j2 --target quenlix-peak-memory >/dev/null
for mode in plain gzip; do
  "$build_dir/bench/quenlix-peak-memory" "$mode"
done
