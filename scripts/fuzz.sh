#!/bin/sh
# The fuzzers: builds build-fuzz/ with clang 16 and libc++ (the core and the
# targets under AddressSanitizer and UBSan), then
#
#   scripts/fuzz.sh replay [BIN_DIR]
#       runs each target once over its fixed corpus (tests/fuzz/corpus for
#       the request target, tests/fuzz/backup-corpus for the backup target):
#       the same inputs every time, so a change fails it only when it breaks
#       one of them. With BIN_DIR, the plain replay programs built there
#       (pennaroy-replay-TARGET, the sanitizer build's; what `make fuzz` and
#       CI run) instead of the libFuzzer build.
#   scripts/fuzz.sh run [SECONDS] [JOBS] [requests|backups]
#       fuzzes the named target, or each in turn, for SECONDS seconds (default
#       60) on JOBS processes (default: every core). Inputs that found new
#       coverage are kept in build-fuzz/corpus-TARGET/ for the next run; a
#       crash stops the run with a non-zero status and leaves its input in
#       build-fuzz/crashes/.
#
# Replay one input with its requests and answers printed:
#   PENNAROY_FUZZ_ECHO=1 build-fuzz/bin/pennaroy-fuzz-requests build-fuzz/crashes/crash-...
# A finding worth keeping (once fixed) is copied by hand into the target's
# fixed corpus, so that replay checks it from then on.
set -eu
cd "$(dirname "$0")/.."

MODE=${1:-replay}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
CXX_FUZZ=${FUZZ_CXX:-clang++-16}
CC_FUZZ=${FUZZ_CC:-clang-16}
CORES=$(nproc 2>/dev/null || echo 2)

corpus_of() {
  case "$1" in
    requests) echo tests/fuzz/corpus ;;
    backups) echo tests/fuzz/backup-corpus ;;
    *) echo "fuzz: unknown target $1 (requests or backups)" >&2; exit 2 ;;
  esac
}

build() {
  if ! command -v "$CXX_FUZZ" >/dev/null 2>&1; then
    echo "fuzz: $CXX_FUZZ not found; run scripts/install-deps.sh" >&2
    exit 1
  fi
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    CC="$CC_FUZZ" CXX="$CXX_FUZZ" cmake -S . -B "$BUILD" -DPENNAROY_FUZZ=ON \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$BUILD" -j"$1" --target pennaroy-fuzz-requests pennaroy-fuzz-backups
}

# A smaller quarantine than AddressSanitizer's 256 MiB: the core allocates
# buffers of hundreds of KiB (journal reads, file copies), and with the large
# quarantine each lands on fresh pages, which made an input several times
# slower. Freed memory is still poisoned until it is reused.
ASAN_OPTIONS="quarantine_size_mb=8${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export ASAN_OPTIONS

case "$MODE" in
  replay)
    if [ -n "${2:-}" ]; then
      program_of() { echo "$2/pennaroy-replay-$1"; }
      logs=$2
    else
      build "$CORES"
      program_of() { echo "$BUILD/bin/pennaroy-fuzz-$1"; }
      logs=$BUILD
    fi
    for target in requests backups; do
      corpus=$(corpus_of "$target")
      # Each file once, in a fixed order; a crash or a broken oracle fails it.
      start=$(date +%s)
      if ! "$(program_of "$target" "${2:-}")" -timeout=30 -rss_limit_mb=2048 "$corpus"/* \
          >"$logs/replay-$target.log" 2>&1; then
        tail -n 60 "$logs/replay-$target.log"
        echo "fuzz: FAILED replaying $corpus (log in $logs/replay-$target.log)" >&2
        exit 1
      fi
      count=$(ls "$corpus" | wc -l)
      echo "fuzz: $target replayed $count inputs of $corpus in $(( $(date +%s) - start ))s"
    done
    ;;
  run)
    SECONDS_TO_RUN=${2:-60}
    JOBS=${3:-$CORES}
    TARGETS=${4:-requests backups}
    build "$JOBS"
    mkdir -p "$BUILD/crashes"
    for target in $TARGETS; do
      corpus=$(corpus_of "$target")
      mkdir -p "$BUILD/corpus-$target"
      log="$BUILD/fuzz-$target.log"
      # Fork mode: JOBS child processes share the corpus; the first crash ends
      # the run (and the status says so). The first directory collects new
      # inputs, the second only seeds them.
      set +e
      "$BUILD/bin/pennaroy-fuzz-$target" -fork="$JOBS" -max_total_time="$SECONDS_TO_RUN" \
        -max_len=16384 -timeout=30 -rss_limit_mb=2048 -dict="tests/fuzz/$target.dict" \
        -artifact_prefix="$BUILD/crashes/" -print_final_stats=1 \
        "$BUILD/corpus-$target" "$corpus" >"$log" 2>&1
      status=$?
      set -e
      # The log is long: the last stats line and, on a crash, the report.
      if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        echo "fuzz: $target FAILED (status $status); inputs in $BUILD/crashes/, log in $log" >&2
        exit "$status"
      fi
      grep -E '^#[0-9]+: cov' "$log" | tail -n 1 || true
      grep -E '^stat::' "$log" || true
      echo "fuzz: $target: no crash in ${SECONDS_TO_RUN}s on $JOBS processes"
    done
    ;;
  *)
    echo "usage: scripts/fuzz.sh replay | run [SECONDS] [JOBS] [requests|backups]" >&2
    exit 2
    ;;
esac
