#!/bin/sh
# The lint stage. `sh scripts/lint.sh check BUILD_DIR JOBS`: clang-format
# (a file it would change fails), clang-tidy over the core's and the window's
# sources (with BUILD_DIR/compile_commands.json) and ESLint over frontend/.
# `sh scripts/lint.sh fix`: clang-format -i and eslint --fix.
set -eu
cd "$(dirname "$0")/.."
mode=${1:-check}
build_dir=${2:-build}
jobs=${3:-2}

# Every C++ file of the project: core/, app/, tests/, bench/ (not the npm
# packages under tests/e2e/).
cxx_files() {
  find core app tests bench -name node_modules -prune -o \( -name '*.h' -o -name '*.cpp' \) -print | sort
}

if [ "$mode" = fix ]; then
  cxx_files | xargs clang-format -i
  (cd frontend && npx eslint --fix .)
  exit 0
fi

echo "lint: clang-format"
cxx_files | xargs clang-format --dry-run --Werror

# clang-tidy parses a file as the compiler does, which costs seconds a file:
# the tests and benchmarks are left to the compiler's warnings so the stage
# stays near three minutes on two cores. Only the files the build knows
# (the window's, in a window build) are checked.
echo "lint: clang-tidy"
db="$build_dir/compile_commands.json"
if [ ! -f "$db" ]; then
  echo "lint: $db is missing; configure the build first (cmake -S . -B $build_dir)" >&2
  exit 1
fi
known=$(mktemp)
trap 'rm -f "$known"' EXIT
sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" | sort -u > "$known"
find core app -name '*.cpp' | sort | while read -r f; do
  if grep -qx -F "$(pwd)/$f" "$known"; then echo "$f"; fi
done | xargs -P "$jobs" -n 4 clang-tidy-16 -p "$build_dir" --quiet

echo "lint: eslint"
(cd frontend && npx eslint --max-warnings 0 .)
