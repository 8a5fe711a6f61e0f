#!/usr/bin/env bash
# Builds every fuzz/<Name>Fuzz.cpp with clang (libFuzzer, ASan, UBSan) and runs each for SECONDS (default 60),
# starting from its committed inputs in fuzz/corpus/<Name>/ and the test pages in tests/fixtures/. Fails on any
# crash, leak, time-out or failed property; the input that did it is kept in <build>/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
bash scripts/setup.sh
build_dir=${QUENLIX_FUZZ_BUILD_DIR:-build-fuzz}
cmake --preset fuzz -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target quenlix-fuzz >/dev/null

mkdir -p "$build_dir/artifacts"
failed=()
passed=0
for source in fuzz/*Fuzz.cpp; do
  name=$(basename "$source" .cpp)
  starting=fuzz/corpus/${name%Fuzz}
  # New inputs go to a scratch corpus: the committed inputs stay small.
  work=$build_dir/corpus/$name
  mkdir -p "$starting" "$work"
  log=$build_dir/$name.log
  if "$build_dir/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build_dir/artifacts/$name-" "$work" "$starting" tests/fixtures >"$log" 2>&1; then
    echo "fuzz $name: ok ($(grep -o 'Done [0-9]* runs' "$log" | tail -1 | cut -d' ' -f2) runs in ${seconds} s)"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED"
    tail -n 40 "$log"
    failed+=("$name")
  fi
done

echo "fuzz: $passed passed, ${#failed[@]} failed"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets failed: ${failed[*]}" >&2
  exit 1
fi
