#!/usr/bin/env bash
# clang-tidy over our own sources in the compile database of a build (default build/, made by the plain preset):
# not the moc files the build generates, not the test fixtures. Checks and their reasons are in .clang-tidy.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
database=$build_dir/compile_commands.json
if [[ ! -f "$database" ]]; then
  echo "tidy: no $database; configure with: cmake --preset plain" >&2
  exit 1
fi
root=$(pwd)
folders='app|aria2|bench|cli|demo|fuzz|jobs|library|settings|site|startup|tests|tools|ui'
# Files of our folders only, each once; the Qt headers' own warnings are not ours.
sources=$(python3 scripts/tidy_sources.py "$database" "$root" "$folders")
header_filter="^$root/($folders)/"
# As many clang-tidy runs at once as there are cores, two files each.
echo "$sources" | xargs -P "$(nproc)" -n 2 clang-tidy-14 -p "$build_dir" --quiet --header-filter="$header_filter" \
  2>&1 | sed -u '/^[0-9]* warnings generated\.$/d'
echo "tidy: $(echo "$sources" | wc -l) files clean"
