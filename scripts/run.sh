#!/usr/bin/env bash
# Installs what is missing, builds Quenlix, starts the bundled demo film site on 127.0.0.1:8936 in the
# background and opens the window. The demo site is stopped when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."

# The window's site addresses are fixed when it is configured; the default build points at this port.
port=8936
build_dir=${QUENLIX_BUILD_DIR:-build}

bash scripts/setup.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'HELP'
run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open.
Run it on a virtual display instead:

    xvfb-run -a bash scripts/run.sh
HELP
  exit 1
fi

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j"$(nproc)" --target Quenlix quenlix-demo-site

site_log=$(mktemp)
site_pid=
stop_site() {
  if [ -n "$site_pid" ] && kill -0 "$site_pid" 2>/dev/null; then
    kill -TERM "$site_pid" 2>/dev/null || true
    wait "$site_pid" 2>/dev/null || true
  fi
  rm -f "$site_log"
}
trap stop_site EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$build_dir/demo/quenlix-demo-site" --port "$port" >"$site_log" 2>&1 &
site_pid=$!

# Wait for the site's "listening on" line; if it ends first, the port was most likely taken.
for _ in $(seq 100); do
  if grep -q '^listening on ' "$site_log"; then
    break
  fi
  if ! kill -0 "$site_pid" 2>/dev/null; then
    cat "$site_log" >&2
    echo "run.sh: the demo site could not start on 127.0.0.1:$port." >&2
    echo "        Is another program using that port? (e.g. ss -ltnp 'sport = :$port')" >&2
    site_pid=
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^listening on ' "$site_log"; then
  echo "run.sh: the demo site did not start within 10 seconds." >&2
  exit 1
fi
echo "Demo film site: http://127.0.0.1:$port/"

status=0
"$build_dir/app/Quenlix" || status=$?
exit "$status"
