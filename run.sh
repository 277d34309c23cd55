#!/usr/bin/env bash
# Sets up a machine (Debian packages), builds a Release of the program alone (no tests) and starts it.
#   ./run.sh           start the program
#   ./run.sh --demo    start a local demo FTP server too, with a "Demo server" profile
#   ./run.sh --demo=ftpes|ftps|sftp   the demo server over FTP with explicit or implicit TLS, or SFTP
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --program
cmake --preset release >/dev/null
cmake --build --preset release
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: start Corvala under a virtual display with: xvfb-run -a ./run.sh $*" >&2
  exit 1
fi
case "${1:-}" in
  --demo) shift; exec scripts/demo.sh build/release/bin/corvala "$@" ;;
  --demo=*) protocol=${1#--demo=}; shift; exec scripts/demo.sh "--protocol=$protocol" build/release/bin/corvala "$@" ;;
esac
exec build/release/bin/corvala "$@"
