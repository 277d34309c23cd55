#!/usr/bin/env bash
# Runs Corvala against a local demo FTP server: a generated sample tree served by pyftpdlib on
# loopback (a free port, login "demo", password "demo"), and the profile "Demo server" saved or
# updated for it. The server and its tree go when the program ends.
#   scripts/demo.sh PROGRAM [program arguments...]
set -euo pipefail
program=${1:?usage: scripts/demo.sh PROGRAM [program arguments...]}
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/corvala-demo.XXXXXX")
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

# Debian's own python3 has pyftpdlib and PIL; another python3 first on PATH may not.
/usr/bin/python3 "$here/demo_server.py" --root "$work/files" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!

port=
for _ in $(seq 1 150); do
  port=$(sed -n 's/^PORT \([0-9][0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The demo FTP server did not start:" >&2
  cat "$work/server.err" >&2
  exit 1
fi

echo "Demo FTP server on 127.0.0.1:$port (login demo, password demo), serving $work/files"
echo "In Corvala: the toolbar button \"Connect\", pick \"#n Demo server\", then \"Connect\"."
"$program" --demo-profile "127.0.0.1:$port" "$@"
