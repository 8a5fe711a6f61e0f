#!/usr/bin/env bash
# Checks the built Debian package without installing it: its fields, its files, that apt could install it
# here, and that the packaged quenlix-cli runs. Everything is unpacked into a temporary folder that goes away.
# Usage: CheckDeb.sh PACKAGE.deb VERSION WITH_WINDOW(ON|OFF)
set -euo pipefail

deb=$1
version=$2
with_window=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -f "$deb" ] || fail "no package at $deb"
[ "$(dpkg-deb -f "$deb" Package)" = quenlix ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
[ "$(dpkg-deb -f "$deb" Recommends)" = "aria2, fonts-wqy-microhei, qt6-translations-l10n" ] || fail "Recommends"
[ -z "$(dpkg-deb -f "$deb" Suggests)" ] || fail "Suggests"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libinih1* ]] || fail "Depends lacks libinih1: $depends"
needed=(libcurl4 libpcre2-8-0 zlib1g)
if [ "$with_window" = ON ]; then
  needed+=(libqt6widgets6)
fi
for lib in "${needed[@]}"; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

root=$(mktemp -d "${TMPDIR:-/tmp}/quenlix-deb-XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

files=(
  usr/bin/quenlix-cli
  usr/bin/quenlix-demo-site
  usr/share/applications/quenlix.desktop
  usr/share/icons/hicolor/scalable/apps/quenlix.svg
  usr/share/metainfo/com.example.quenlix.metainfo.xml
  usr/share/man/man1/quenlix-cli.1.gz
)
if [ "$with_window" = ON ]; then
  files+=(usr/bin/Quenlix)
fi
for file in "${files[@]}"; do
  [ -s "$root/$file" ] || fail "missing $file"
done
gzip -t "$root/usr/share/man/man1/quenlix-cli.1.gz" || fail "manual page is not a gzip file"

# The packaged program carries the version stamp through stripping.
shown=$("$root/usr/bin/quenlix-cli" --version)
[ "$shown" = "quenlix-cli $version" ] || fail "quenlix-cli --version printed \"$shown\""

# apt resolves the package's dependencies on this machine; a simulation changes nothing.
if command -v apt-get >/dev/null; then
  apt-get install --simulate -q -o Debug::NoLocking=true "$(realpath "$deb")" >"$root/apt.log" 2>&1 ||
    { cat "$root/apt.log" >&2; fail "apt-get could not install the package"; }
  grep -q '^Inst quenlix ' "$root/apt.log" || { cat "$root/apt.log" >&2; fail "apt-get would not install it"; }
fi
echo "package ok: $deb"
