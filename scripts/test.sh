#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite; then runs the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the job tests under ThreadSanitizer, and each fuzz target for a
# short while.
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
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLIX_BUILD_TESTS=ON "${launcher[@]}"
cmake --build "$build_dir" -j"$jobs"
# Window tests draw on Qt's offscreen platform: no display needed. The desktop test starts its own virtual
# display and the demo site on 127.0.0.1:8936, so that port must be free; it runs alone.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" --timeout 600

# Memory errors, leaks and undefined behaviour anywhere, the window tests included. Only the test programs and
# the programs they start are built (the package is checked above); -O1 keeps the instrumented build quick.
# The desktop test runs in the plain build only: on a real X display the instrumented program would stop in
# the X keyboard library, outside our code, before its window shows.
asan_dir=${build_dir}-asan
cmake -S . -B "$asan_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQUENLIX_BUILD_TESTS=ON \
  -DQUENLIX_SANITIZE_ADDRESS=ON "${launcher[@]}"
cmake --build "$asan_dir" -j"$jobs" --target quenlix_tests
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir "$asan_dir" --output-on-failure -j"$jobs" --timeout 600 -LE 'packaging|desktop'

# The jobs share the link table and flags across threads: prove it race-free.
tsan_dir=${build_dir}-tsan
cmake -S . -B "$tsan_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLIX_BUILD_TESTS=ON \
  -DQUENLIX_BUILD_GUI=OFF -DQUENLIX_SANITIZE_THREAD=ON "${launcher[@]}"
cmake --build "$tsan_dir" -j"$jobs" --target quenlix_tests_jobs quenlix_tests_startup
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$tsan_dir" --output-on-failure -j"$jobs" --timeout 600 -L 'jobs|startup'

# Every parser of outside bytes under libFuzzer, ASan and UBSan, briefly; scripts/fuzz.sh alone runs longer.
bash scripts/fuzz.sh 15
