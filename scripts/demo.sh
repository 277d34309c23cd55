#!/usr/bin/env bash
# Runs Corvala against a local demo server: a generated sample tree served on loopback (a free port,
# login "demo", password "demo"), and the profile "Demo server" saved or updated for it. The server
# and its tree go when the program ends.
#   scripts/demo.sh [--protocol=ftp|ftpes|ftps|sftp] PROGRAM [program arguments...]
# ftp (the default) is plain FTP; ftpes FTP with explicit TLS, ftps with implicit TLS; sftp SFTP. A
# secure demo server keeps its certificate or host key in the user's data directory, so that the
# program asks about it once and knows it on later runs.
set -euo pipefail
protocol=ftp
case "${1:-}" in
  --protocol=*) protocol=${1#--protocol=}; shift ;;
esac
case "$protocol" in
  ftp | ftpes | ftps | sftp) ;;
  *) echo "unknown demo protocol: $protocol (ftp, ftpes, ftps or sftp)" >&2; exit 2 ;;
esac
program=${1:?usage: scripts/demo.sh [--protocol=ftp|ftpes|ftps|sftp] PROGRAM [program arguments...]}
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/corvala-demo.XXXXXX")
state="${XDG_DATA_HOME:-$HOME/.local/share}/corvala/demo-server"
server_pid=

cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p -m 700 "$state"
# Debian's own python3 has pyftpdlib, PIL, OpenSSL and paramiko; another python3 first on PATH may not.
/usr/bin/python3 "$here/demo_server.py" --protocol "$protocol" --root "$work/files" --state "$state" \
  >"$work/server.out" 2>"$work/server.err" &
server_pid=$!

port=
for _ in $(seq 1 150); do
  port=$(sed -n 's/^PORT \([0-9][0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The demo server did not start:" >&2
  cat "$work/server.err" >&2
  exit 1
fi

# A bare address is plain FTP that asks for TLS first; the demo's plain server declines. A profile's
# server holds at most 20 characters: with a scheme, loopback is written short ("127.1").
address="127.0.0.1:$port"
[ "$protocol" = ftp ] || address="$protocol://127.1:$port"
echo "Demo server ($protocol) on $address (login demo, password demo), serving $work/files"
fingerprint=$(sed -n 's/^FINGERPRINT //p' "$work/server.out")
if [ -n "$fingerprint" ]; then
  echo "At the first connect Corvala asks whether to trust the server; its fingerprint is $fingerprint"
fi
echo "In Corvala: the toolbar button \"Connect\", pick \"#n Demo server\", then \"Connect\"."
"$program" --demo-profile "$address" "$@"
