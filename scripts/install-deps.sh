#!/bin/sh
# Installs the Debian and npm packages the build and the tests need (clang 16
# with its libc++ and runtime libraries is for the fuzzer, scripts/fuzz.sh).
# Idempotent: when everything is present it only checks and returns.
set -eu
cd "$(dirname "$0")/.."

PKGS="build-essential cmake pkg-config git
libsqlite3-dev sqlite3 libargon2-dev libssl-dev zlib1g-dev libbrotli-dev uuid-dev
nlohmann-json3-dev libgtest-dev libgmock-dev
libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
webkit2gtk-driver xvfb xauth x11-utils xdotool xclip imagemagick strace
libgl1-mesa-dri fonts-dejavu-core poppler-utils
clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev
nodejs npm"

missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
# node/npm may come from outside Debian on some machines; accept any working copy.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  missing=$(echo "$missing" | tr ' ' '\n' | grep -v -x -e nodejs -e npm | tr '\n' ' ')
fi

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi

if [ -n "$(echo "$missing" | tr -d ' ')" ]; then
  echo "Installing Debian packages:$missing"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi

# Front-end packages (locked by package-lock.json).
for dir in frontend tests/e2e; do
  if [ -f "$dir/package.json" ]; then
    if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      (cd "$dir" && npm ci --no-audit --no-fund)
    fi
  fi
done
