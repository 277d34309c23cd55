#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the layout and validates the desktop files there,
# then copies the prefix elsewhere, removes the original and runs the copy in a clean environment:
# the program must find everything relative to itself, reaching nothing in the source or build tree.
#   installed_tree.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/smoke.sh"
take_arguments "$@"

cmake --install "$build" --prefix "$work/prefix" >/dev/null

check_install "$work/prefix" bin/corvala share/corvala/help.rtf share/corvala/FileCopy.avi \
  share/corvala/download.avi share/corvala/FileDel.avi share/corvala/Findfile.avi \
  share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$app_id.svg share/man/man1/corvala.1.gz share/doc/corvala/copyright
gzip -dc "$work/prefix/share/man/man1/corvala.1.gz" | grep -q '^\.TH CORVALA 1 ' || fail "manual page unreadable"

# Moved: the copy runs alone, the original prefix gone.
cp -a "$work/prefix" "$work/moved"
rm -rf "$work/prefix"
smoke_test "$work/moved/bin/corvala" "$work"
echo "installed tree: all checks passed"
