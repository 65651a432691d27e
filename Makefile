# The commands of the README. Every program lands at build/bin/NAME.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build test test-sanitize demo install fuzz fuzz-sorel bench clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(SANITIZE_BUILD)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BENCH=OFF

test-sanitize: $(SANITIZE_BUILD)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

demo: build
	sh examples/demo.sh $(CURDIR)/$(BUILD)/bin

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Fuzzes the program library reader for FUZZ_SECONDS (default 60).
FUZZ_SECONDS ?= 60
fuzz:
	sh library/fuzz.sh $(FUZZ_SECONDS)

# Fuzzes the formatter's sorel.cnf reader for FUZZ_SECONDS (default 60).
fuzz-sorel:
	sh sorel/fuzz.sh $(FUZZ_SECONDS)

bench: build
	sh bench/run.sh $(CURDIR)/$(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz
