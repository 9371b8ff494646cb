#!/bin/sh
# Builds the front end into the given folder (used by the CMake build).
#   build-frontend.sh <frontend folder> <output folder>
set -eu
src="$1"
out="$2"
cd "$src"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
npm run --silent build -- --outDir "$out" --emptyOutDir --logLevel warn
