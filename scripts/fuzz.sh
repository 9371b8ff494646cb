#!/bin/sh
# Runs the request fuzzer: builds build-fuzz/ with clang 16 and libc++ (the
# core and the target under AddressSanitizer and UBSan), then fuzzes for
# SECONDS seconds on JOBS processes (default: every core).
#
#   scripts/fuzz.sh [SECONDS] [JOBS]
#
# The seed corpus and dictionary live in tests/fuzz/. Inputs that found new
# coverage are kept in build-fuzz/corpus/ for the next run; a crash stops the
# run with a non-zero status and leaves its input in build-fuzz/crashes/.
# Replay one with its requests and answers printed:
#   PENNAROY_FUZZ_ECHO=1 build-fuzz/bin/pennaroy-fuzz-requests build-fuzz/crashes/crash-...
set -eu
cd "$(dirname "$0")/.."

SECONDS_TO_RUN=${1:-60}
JOBS=${2:-$(nproc 2>/dev/null || echo 2)}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
CXX_FUZZ=${FUZZ_CXX:-clang++-16}
CC_FUZZ=${FUZZ_CC:-clang-16}

if ! command -v "$CXX_FUZZ" >/dev/null 2>&1; then
  echo "fuzz: $CXX_FUZZ not found; run scripts/install-deps.sh" >&2
  exit 1
fi

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC="$CC_FUZZ" CXX="$CXX_FUZZ" cmake -S . -B "$BUILD" -DPENNAROY_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j"$JOBS" --target pennaroy-fuzz-requests

mkdir -p "$BUILD/corpus" "$BUILD/crashes"
TARGET="$BUILD/bin/pennaroy-fuzz-requests"
# Fork mode: JOBS child processes share the corpus; the first crash ends
# the run (and the status says so). The first directory collects new inputs,
# the second only seeds them.
set +e
"$TARGET" -fork="$JOBS" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -dict=tests/fuzz/requests.dict -artifact_prefix="$BUILD/crashes/" \
  -print_final_stats=1 "$BUILD/corpus" tests/fuzz/corpus >"$BUILD/fuzz.log" 2>&1
status=$?
set -e
# The log is long: the last stats line and, on a crash, the report.
if [ "$status" -ne 0 ]; then
  tail -n 60 "$BUILD/fuzz.log"
  echo "fuzz: FAILED (status $status); inputs in $BUILD/crashes/, log in $BUILD/fuzz.log" >&2
  exit "$status"
fi
grep -E '^#[0-9]+: cov' "$BUILD/fuzz.log" | tail -n 1 || true
grep -E '^stat::' "$BUILD/fuzz.log" || true
echo "fuzz: no crash in ${SECONDS_TO_RUN}s on $JOBS processes"
