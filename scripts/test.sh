#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite, then runs the job tests again
# under ThreadSanitizer, then each fuzz target for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

build_dir=${QUENLIX_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLIX_BUILD_TESTS=ON
cmake --build "$build_dir" -j"$jobs"
# Window tests draw on Qt's offscreen platform: no display needed. The desktop test starts its own virtual
# display and the demo site on 127.0.0.1:8936, so that port must be free; it runs alone.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" --timeout 600

# The jobs share the link table and flags across threads: prove it race-free.
tsan_dir=${build_dir}-tsan
cmake -S . -B "$tsan_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLIX_BUILD_TESTS=ON \
  -DQUENLIX_BUILD_GUI=OFF -DQUENLIX_SANITIZE_THREAD=ON
cmake --build "$tsan_dir" -j"$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$tsan_dir" --output-on-failure -j"$jobs" --timeout 600 -L 'ui/jobs|startup'

# Every parser of outside bytes under libFuzzer, ASan and UBSan, briefly; scripts/fuzz.sh alone runs longer.
bash scripts/fuzz.sh 15
