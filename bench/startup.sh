#!/usr/bin/env bash
# Start-up cost of the main window against a blank Qt 6 window of the same size and against a floor window (a
# plain Qt 6 Widgets window with Chinese labels, a combo box and a table of the same film rows), in the same run:
# the median time from launch to the first painted frame, and the median PSS once the window shows what it is
# for (the main window: its first listing, served by the demo site). Prints rows of the benchmark table,
# | figure | value | baseline | baseline value | ratio |; the aim against the floor is 1.15x for both.
# Runs on Qt's offscreen platform and, where xvfb-run is installed, on X (xcb) in a virtual display; setting
# QT_QPA_PLATFORM runs that platform only (xcb then needs a display).
# The window needs a build with the window in it, so this builds in QUENLIX_BENCH_BUILD_DIR (default
# build-bench) plus "-window"; STARTUP_RUNS sets the launches of each program (default 15).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${QUENLIX_BENCH_BUILD_DIR:-build-bench}-window
runs=${STARTUP_RUNS:-15}
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
  QT_QPA_PLATFORM=offscreen bash "$0"
  if command -v xvfb-run >/dev/null; then
    QT_QPA_PLATFORM=xcb xvfb-run -a bash "$0"
  fi
  exit 0
fi

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUENLIX_BUILD_TESTS=OFF -DQUENLIX_BUILD_BENCH=OFF >/dev/null
fi
build_log=$(mktemp)
if ! cmake --build "$build_dir" -j2 --target blank-window-startup floor-window-startup quenlix-window-startup quenlix-demo-site quenlix-cli \
  >"$build_log" 2>&1; then
  cat "$build_log" >&2
  exit 1
fi
rm -f "$build_log"
blank=$(find "$build_dir" -type f -name blank-window-startup -perm -u+x | head -n1)
floor=$(find "$build_dir" -type f -name floor-window-startup -perm -u+x | head -n1)
window=$(find "$build_dir" -type f -name quenlix-window-startup -perm -u+x | head -n1)
site_program="$build_dir/demo/quenlix-demo-site"

work=$(mktemp -d)
site_pid=
cleanup() {
  if [ -n "$site_pid" ]; then
    kill -TERM "$site_pid" 2>/dev/null || true
    wait "$site_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$site_program" --port 0 >"$work/site.log" 2>&1 &
site_pid=$!
for _ in $(seq 100); do
  grep -q '^listening on ' "$work/site.log" && break
  kill -0 "$site_pid" 2>/dev/null || { cat "$work/site.log" >&2; exit 1; }
  sleep 0.1
done
site_root=$(sed -n 's/^listening on \(http:[^ ]*\).*/\1/p' "$work/site.log")
[ -n "$site_root" ] || { echo "startup.sh: the demo site did not start" >&2; exit 1; }

# The floor shows the rows the main window's first listing shows.
"$build_dir/cli/quenlix-cli" --site "$site_root" list 0 1 >"$work/rows.tsv"

# One launch: prints "milliseconds pss_kib". The clock is read just before the program is started.
measure() {
  local start output painted pss
  start=$(date +%s%N)
  output=$(timeout 60 "$@" 2>/dev/null)
  read -r _ painted _ pss <<<"$output"
  echo "$(( (painted - start) / 1000 )) $pss"
}

# Interleaved, so a busy moment of the machine falls on both programs alike. One warm-up launch each first:
# the figures are for a program whose files are in the page cache.
measure "$blank" >/dev/null
measure "$floor" "$work/rows.tsv" >/dev/null
measure "$window" "$site_root" >/dev/null
for _ in $(seq "$runs"); do
  measure "$blank" >>"$work/blank"
  measure "$floor" "$work/rows.tsv" >>"$work/floor"
  measure "$window" "$site_root" >>"$work/window"
done

median() {  # column $1 of file $2
  cut -d' ' -f"$1" "$2" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'
}

awk -v t="$(median 1 "$work/window")" -v tb="$(median 1 "$work/blank")" \
    -v m="$(median 2 "$work/window")" -v mb="$(median 2 "$work/blank")" -v platform="$QT_QPA_PLATFORM" \
    -v tf="$(median 1 "$work/floor")" -v mf="$(median 2 "$work/floor")" 'BEGIN {
  printf "| window start to first paint (%s) | %.1f ms | blank Qt 6 window | %.1f ms | %.2fx the time |\n",
    platform, t / 1000, tb / 1000, t / tb
  printf "| window PSS with a listing (%s) | %.1f MiB | blank Qt 6 window | %.1f MiB | %.2fx the memory |\n",
    platform, m / 1024, mb / 1024, m / mb
  printf "| window start to first paint (%s) | %.1f ms | floor: Qt 6 table of the same rows | %.1f ms | %.2fx the time |\n",
    platform, t / 1000, tf / 1000, t / tf
  printf "| window PSS with a listing (%s) | %.1f MiB | floor: Qt 6 table of the same rows | %.1f MiB | %.2fx the memory |\n",
    platform, m / 1024, mf / 1024, m / mf
}'
