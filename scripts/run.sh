#!/usr/bin/env bash
# Installs what is missing, builds Quenlix, starts the bundled demo film site on 127.0.0.1:8936 and a small FTP
# server for its files in the background and opens the window. 发送到 aria2 downloads into the folder named below
# through Quenlix's own aria2c. The servers are stopped when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."

# The window's site addresses are fixed when it is configured; the default build points at this port.
port=8936
ftp_port=${QUENLIX_FTP_PORT:-2121}
build_dir=${QUENLIX_BUILD_DIR:-build}
# Where the demo's downloads land.
download_dir=${QUENLIX_DOWNLOAD_DIR:-$PWD/$build_dir/demo-downloads}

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
cmake --build "$build_dir" -j"$(nproc)" --target Quenlix quenlix-demo-site quenlix-cli

site_log=$(mktemp)
ftp_log=$(mktemp)
work=$(mktemp -d)
site_pid=
ftp_pid=
stop_site() {
  for pid in "$site_pid" "$ftp_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$site_log" "$ftp_log" "$work"
}
trap stop_site EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$build_dir/demo/quenlix-demo-site" --port "$port" --ftp-root "ftp://127.0.0.1:$ftp_port" >"$site_log" 2>&1 &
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

# The FTP server serves a file for every address of each category's first page.
mkdir -p "$work/ftp" "$download_dir"
/usr/bin/python3 scripts/fill_ftp.py "$build_dir/cli/quenlix-cli" "http://127.0.0.1:$port" \
  "ftp://127.0.0.1:$ftp_port" "$work/ftp"
/usr/bin/python3 tests/support/ftp_server.py --root "$work/ftp" --port "$ftp_port" --rate 1048576 \
  >"$ftp_log" 2>&1 &
ftp_pid=$!
echo "Demo FTP server: ftp://127.0.0.1:$ftp_port/ (downloads go to $download_dir)"

# Quenlix's own aria2c, downloading into the folder named above; the user's settings file is left alone.
cat >"$work/quenlix.conf" <<CONF
[site]
root = http://127.0.0.1:$port
[aria2]
mode = managed
dir = $download_dir
CONF

status=0
"$build_dir/app/Quenlix" --config "$work/quenlix.conf" || status=$?
exit "$status"
