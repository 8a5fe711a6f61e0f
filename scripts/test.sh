#!/usr/bin/env bash
# Installs what is missing, builds everything, checks our sources with clang-tidy and runs every test suite;
# then runs the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the job tests under
# ThreadSanitizer, and each fuzz target for a short while. Each stage is a preset of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

# Object files are reused across runs and build trees when ccache is there.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

build_dir=${QUENLIX_BUILD_DIR:-build}
cmake --preset plain -B "$build_dir" "${launcher[@]}"
cmake --build "$build_dir" -j"$jobs"
bash scripts/tidy.sh "$build_dir"
# Window tests draw on Qt's offscreen platform (the preset sets it): no display needed. The desktop test starts
# its own virtual display and the demo site on 127.0.0.1:8936, so that port must be free; it runs alone.
ctest --preset plain --test-dir "$build_dir" -j"$jobs"

# Memory errors, leaks and undefined behaviour anywhere, the window tests included. Only the test programs and
# the programs they start are built (the package is checked above); -O1 keeps the instrumented build quick.
# The desktop test runs in the plain build only: on a real X display the instrumented program would stop in
# the X keyboard library, outside our code, before its window shows.
asan_dir=${build_dir}-asan
cmake --preset asan -B "$asan_dir" "${launcher[@]}"
cmake --build "$asan_dir" -j"$jobs" --target quenlix_tests
ctest --preset asan --test-dir "$asan_dir" -j"$jobs"

# The jobs share the link table and flags across threads: prove it race-free.
tsan_dir=${build_dir}-tsan
cmake --preset tsan -B "$tsan_dir" "${launcher[@]}"
cmake --build "$tsan_dir" -j"$jobs" --target quenlix_tests_jobs quenlix_tests_startup quenlix_tests_settings
ctest --preset tsan --test-dir "$tsan_dir" -j"$jobs"

# Every parser of outside bytes under libFuzzer, ASan and UBSan, briefly; scripts/fuzz.sh alone runs longer.
bash scripts/fuzz.sh 15
