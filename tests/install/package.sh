#!/usr/bin/env bash
# Makes the Debian package of the build, checks it with lintian, unpacks it with dpkg-deb into a
# temporary directory and starts the program from there. Installing it system-wide stays a manual step.
#   package.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/smoke.sh"
take_arguments "$@"

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/corvala_"$version"-*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package made: $(cat "$work/cpack.log")"

# Dependencies found from the shared libraries, and the plugins named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libcurl4 libsodium23 libqt6svg6 qt6-qpa-plugins qt6-image-formats-plugins; do
  grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done

# Errors fail the test; warnings are shown in the log.
if ! lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
  fail "lintian: $(cat "$work/lintian.log")"
fi
cat "$work/lintian.log"

dpkg-deb -x "$deb" "$work/root"
check_install "$work/root/usr" bin/corvala share/applications/$app_id.desktop \
  share/metainfo/$app_id.metainfo.xml share/man/man1/corvala.1.gz share/doc/corvala/copyright \
  share/doc/corvala/changelog.Debian.gz share/corvala/help.rtf
smoke_test "$work/root/usr/bin/corvala" "$work"
echo "package $(basename "$deb"): all checks passed"
