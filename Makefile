# Pennaroy: `make run` installs what is missing, builds and starts the program;
# `make test` installs, builds and runs every test (with a one-minute fuzz run).
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test test-core test-asan test-frontend test-e2e fuzz clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DPENNAROY_WINDOW=ON
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	./$(BUILD_DIR)/bin/pennaroy

# The C++ tests in the normal build.
test-core: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The same C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (unoptimised: the sanitizers compile several times faster at -O0).
test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DPENNAROY_SANITIZE=ON -DPENNAROY_WINDOW=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_DIR) -j$(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j$(JOBS)

# The front end's unit tests.
test-frontend: deps
	cd frontend && npx vitest run

# The request fuzzer (libFuzzer, clang 16 + libc++, in build-fuzz/):
# FUZZ_SECONDS seconds on every core; a crash fails it.
FUZZ_SECONDS ?= 60
fuzz: deps
	sh scripts/fuzz.sh $(FUZZ_SECONDS) $(JOBS)

# The real window under Xvfb, driven through WebKitWebDriver.
test-e2e: build
	cd tests/e2e && npm test

test: build
	$(MAKE) --no-print-directory test-core
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory fuzz
	$(MAKE) --no-print-directory test-frontend
	$(MAKE) --no-print-directory test-e2e

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) build-fuzz frontend/dist
