#!/usr/bin/env bash
# Peak RSS of fetching, unpacking, decoding and extracting one large page, each case in a process of its own.
# Usage: bash bench/peak-memory.sh [BUILD_DIR]   (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${QUENLIX_BENCH_BUILD:-$root/build/release}}"
program="$build/bench/quenlix-peak-memory"
if [[ ! -x "$program" ]]; then
  echo "peak-memory.sh: $program is not built" >&2
  exit 1
fi
echo "name | peak RSS | target | ratio"
for mode in plain gzip; do
  "$program" "$mode"
done
