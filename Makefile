# Pennaroy: `make run` installs what is missing, builds and starts the program;
# `make test` installs, builds and runs every test (with a replay of the fuzz corpora).
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run lint format test test-core build-asan test-asan test-types test-frontend test-e2e fuzz fuzz-long clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DPENNAROY_WINDOW=ON
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	./$(BUILD_DIR)/bin/pennaroy

# The formatters and linters (scripts/lint.sh): clang-format and clang-tidy
# over the C++ sources, ESLint over frontend/. `format` applies their fixes.
lint: deps
	cmake -S . -B $(BUILD_DIR) -DPENNAROY_WINDOW=ON
	sh scripts/lint.sh check $(BUILD_DIR) $(JOBS)

format: deps
	sh scripts/lint.sh fix

# The C++ tests in the normal build.
test-core: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The same C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (unoptimised: the sanitizers compile several times faster at -O0).
build-asan: deps
	cmake -S . -B $(ASAN_DIR) -DPENNAROY_SANITIZE=ON -DPENNAROY_WINDOW=OFF -DPENNAROY_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_DIR) -j$(JOBS)

test-asan: build-asan
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j$(JOBS)

# The front end's type check: every TypeScript file of frontend/, tests
# included (the unit tests run untyped under vitest, so only this catches a
# test that no longer matches the types it exercises).
test-types: deps
	cd frontend && npx tsc -p tsconfig.json --noEmit

# The front end's unit tests.
test-frontend: deps
	cd frontend && npx vitest run

# The fuzz targets: `fuzz` replays their fixed corpora once in the sanitizer
# build (a crash or a broken oracle fails it; no clang build needed);
# `fuzz-long` fuzzes each target with libFuzzer (clang 16 + libc++, in
# build-fuzz/) for FUZZ_SECONDS seconds on every core.
FUZZ_SECONDS ?= 600
fuzz: deps
	cmake -S . -B $(ASAN_DIR) -DPENNAROY_SANITIZE=ON -DPENNAROY_WINDOW=OFF -DPENNAROY_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_DIR) -j$(JOBS) --target pennaroy-replay-requests pennaroy-replay-backups
	sh scripts/fuzz.sh replay $(ASAN_DIR)/bin

fuzz-long: deps
	sh scripts/fuzz.sh run $(FUZZ_SECONDS) $(JOBS)

# The real window under Xvfb, driven through WebKitWebDriver.
test-e2e: build
	cd tests/e2e && npm test

# Every stage in turn, each timed (scripts/timed.sh): its wall time is printed
# as it ends and all of them at the end, also when a stage fails.
STAGE_TIMES = $(BUILD_DIR)/stage-times.txt
TIMED = sh scripts/timed.sh $(STAGE_TIMES)
test:
	@mkdir -p $(BUILD_DIR) && rm -f $(STAGE_TIMES)
	@$(TIMED) deps $(MAKE) --no-print-directory deps
	@$(TIMED) build $(MAKE) --no-print-directory build
	@$(TIMED) lint $(MAKE) --no-print-directory lint
	@$(TIMED) test-core $(MAKE) --no-print-directory test-core
	@$(TIMED) build-asan $(MAKE) --no-print-directory build-asan
	@$(TIMED) test-asan $(MAKE) --no-print-directory test-asan
	@$(TIMED) fuzz $(MAKE) --no-print-directory fuzz
	@$(TIMED) test-types $(MAKE) --no-print-directory test-types
	@$(TIMED) test-frontend $(MAKE) --no-print-directory test-frontend
	@$(TIMED) test-e2e $(MAKE) --no-print-directory test-e2e
	@sh scripts/timed.sh --report $(STAGE_TIMES)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) build-fuzz frontend/dist
