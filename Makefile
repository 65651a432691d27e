# The commands of the README. Every program lands at build/bin/NAME.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build test test-sanitize demo install fuzz bench lint clean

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
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Fuzzes the program library reader for FUZZ_SECONDS (default 60).
FUZZ_SECONDS ?= 60
# Fuzzes every reader of outside input, each for FUZZ_SECONDS (default 60):
# the program library, kcf.000 and kel.000, sorel.cnf, the make tool's
# makefile, argument files and zon definitions, quill's start-up files,
# z47's settings files and GNAT's .ali files.
FUZZ_SCRIPTS = tallo kel sorel quern quill z47 gnat
fuzz:
	for part in $(FUZZ_SCRIPTS); do sh $$part/fuzz.sh $(FUZZ_SECONDS) || exit 1; done

bench: build
	sh bench/run.sh $(CURDIR)/$(BUILD)

# Checks the layout against .clang-format and runs the .clang-tidy checks.
# Reports only; not part of the tests.
LINT_FILES = $(shell git ls-files '*.cc' '*.h')
lint:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	-clang-format --dry-run $(LINT_FILES)
	-git ls-files '*.cc' | grep -v fuzz | xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz
