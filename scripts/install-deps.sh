#!/usr/bin/env bash
# Installs the Debian packages Corvala needs to build, run and test. Quiet when all are present.
#   scripts/install-deps.sh            everything (./test.sh)
#   scripts/install-deps.sh --program  only what building and running the program needs (./run.sh)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite qt6-image-formats-plugins libgl-dev
  qtkeychain-qt6-dev libsodium-dev libcurl4-openssl-dev libssl-dev libsqlite3-dev
  python3 python3-pyftpdlib python3-openssl python3-paramiko python3-pil vsftpd openssh-server openssl curl poppler-utils lftp sqlite3
  xvfb xauth fonts-dejavu-core
  qt6-svg-dev desktop-file-utils appstream lintian
)
# Of the above, what only the tests need (servers, file checkers, the package's validators). The demo
# server of ./run.sh --demo needs pyftpdlib, PIL, python3-openssl (FTP over TLS) and paramiko (SFTP).
test_only=(vsftpd openssh-server openssl curl poppler-utils lftp sqlite3 desktop-file-utils appstream lintian)

if [ "${1:-}" = "--program" ]; then
  wanted=()
  for p in "${packages[@]}"; do
    [[ " ${test_only[*]} " == *" $p "* ]] || wanted+=("$p")
  done
  packages=("${wanted[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
