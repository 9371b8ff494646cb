#!/bin/sh
# Installs the Debian and npm packages the build and the tests need (clang 16
# with its libc++ and runtime libraries is for the fuzzer, scripts/fuzz.sh;
# clang-format and clang-tidy-16 for the lint stage, scripts/lint.sh).
# Idempotent: when everything is present it only checks and returns.
set -eu
cd "$(dirname "$0")/.."

PKGS="build-essential cmake pkg-config git
libsqlite3-dev sqlite3 libargon2-dev libssl-dev zlib1g-dev libbrotli-dev uuid-dev
nlohmann-json3-dev libgtest-dev libgmock-dev
libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libfontconfig-dev
webkit2gtk-driver xvfb xauth x11-utils xdotool xclip imagemagick strace
libgl1-mesa-dri fonts-dejavu-core fontconfig poppler-utils
clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev
clang-format clang-tidy-16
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

# Runs a command as root: directly for root, else through sudo, else through
# su, which asks for root's password (a Debian installed with a root password
# has no sudo). Only the Debian step needs root: the npm steps below stay the
# user's own, so node_modules are not root's.
as_root() {
  if [ "$(id -u)" = "0" ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "install-deps: no sudo here; su asks for root's password to install the Debian packages" >&2
    # su runs one command line: each word is quoted for the shell.
    line=""
    for word in "$@"; do
      line="$line '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
    done
    su root -c "$line"
  fi
}

if [ -n "$(echo "$missing" | tr -d ' ')" ]; then
  echo "Installing Debian packages:$missing"
  # One root command, so su asks for the password once.
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive sh -c \
    'apt-get update -q && apt-get install -y -q --no-install-recommends "$@"' sh $missing
fi

# Front-end packages (locked by package-lock.json).
for dir in frontend tests/e2e; do
  if [ -f "$dir/package.json" ]; then
    if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      (cd "$dir" && npm ci --no-audit --no-fund)
    fi
  fi
done
