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

# clang-tidy parses a file as the compiler does and then walks it with every
# check: some nine seconds of processor time a file, so the whole core takes
# six minutes on two cores. To keep the stage near three minutes it checks
# the folders everything else stands on (memory, SQL, sessions and
# passwords, the audit trail, backups and restores, the period lock); the
# domain folders, the window, the tests and the benchmarks are left to the
# compiler's warnings. TIDY_DIRS="core app" checks the whole core and window
# (clean today).
tidy_dirs=${TIDY_DIRS:-core/base core/store core/access core/audit core/backup core/period}
echo "lint: clang-tidy ($tidy_dirs)"
db="$build_dir/compile_commands.json"
if [ ! -f "$db" ]; then
  echo "lint: $db is missing; configure the build first (cmake -S . -B $build_dir)" >&2
  exit 1
fi
known=$(mktemp)
failed=$(mktemp)
trap 'rm -f "$known" "$failed"' EXIT
sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" | sort -u > "$known"
# clang-tidy counts every warning it parsed in the system headers and hid
# ("525696 warnings generated.", a line per file, even with --quiet): those
# lines alone are dropped; its findings still print, and fail the stage (the
# pipe would hide its status, so a failure is noted in a file).
# shellcheck disable=SC2086
{
  find $tidy_dirs -name '*.cpp' | sort | while read -r f; do
    if grep -qx -F "$(pwd)/$f" "$known"; then echo "$f"; fi
  done | xargs -P "$jobs" -n 4 clang-tidy-16 -p "$build_dir" --quiet 2>&1 || echo failed > "$failed"
} | { grep --line-buffered -v -E '^[0-9]+ warnings? generated\.$' || true; }
if [ -s "$failed" ]; then
  echo "lint: clang-tidy found the faults above" >&2
  exit 1
fi

echo "lint: eslint"
(cd frontend && npx eslint --max-warnings 0 .)
