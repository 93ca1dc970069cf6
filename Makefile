# Entry points for building, testing, fuzzing and benchmarking. Every target that compiles
# first installs whatever Debian packages are missing (scripts/install-deps.sh).

SHELL := /bin/bash
.DEFAULT_GOAL := build

BUILD_DIR    ?= build
ASAN_DIR     ?= build-asan
FUZZ_DIR     ?= build-fuzz
BUILD_TYPE   ?= RelWithDebInfo
# gcc by default: its warnings are the ones CI treats as errors.
SANITIZE_CXX ?= g++
FUZZ_SECONDS ?= 60
CTEST_JOBS   ?= 2
# make install PREFIX=... DESTDIR=...
PREFIX       ?= /usr/local

# One set of flags for every plain build (warnings are errors in all of them), so `make run`
# followed by `make test` compiles nothing twice.
CONFIGURE = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTAVOMI_WERROR=ON
CTEST     = ctest --output-on-failure --no-tests=error -j$(CTEST_JOBS) --test-dir

.PHONY: deps build run test install sanitize fuzz bench format clean

deps:
	bash scripts/install-deps.sh

build: deps
	$(CONFIGURE) -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR)

# Only the runtime: a newcomer's first run does not wait for the test programs.
run: deps
	$(CONFIGURE) -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR) --target tavomi
	$(BUILD_DIR)/tavomi --console examples/hello.kex

test: deps
	$(CONFIGURE) -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR)
	$(CTEST) $(BUILD_DIR)

# The runtime, its man page, desktop entry and MIME types; DESTDIR stages them for a package.
install: deps
	$(CONFIGURE) -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR) --target tavomi
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(abspath $(PREFIX))

sanitize: deps
	$(CONFIGURE) -B $(ASAN_DIR) -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) \
	    -DTAVOMI_SANITIZE=ON
	cmake --build $(ASAN_DIR)
	UBSAN_OPTIONS=print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp $(CTEST) $(ASAN_DIR)

# Every fuzz target for its share of FUZZ_SECONDS (tests/fuzz/run.sh): new inputs go to
# $(FUZZ_DIR)/corpus/<target>, and the run's home and working folder are inside $(FUZZ_DIR).
fuzz: deps
	$(CONFIGURE) -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ \
	    -DTAVOMI_FUZZ=ON -DTAVOMI_SANITIZE=ON -DTAVOMI_TESTS=ON -DTAVOMI_WERROR=OFF
	cmake --build $(FUZZ_DIR) --target fuzz_targets
	bash tests/fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# Only the runtime is needed; BENCH_RUNS, BENCH_SCALE, BENCH_ONLY... are read by bench/run.sh.
bench: deps
	$(CONFIGURE) -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR) --target tavomi
	bash bench/run.sh $(BUILD_DIR)/tavomi

format:
	bash scripts/install-deps.sh clang-format
	find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 -r clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
