# The project's front door. `make test` and `make demo` set up everything
# they need on a Debian machine, starting with the build dependencies.

SHELL := /bin/bash
JOBS ?= 2
# CI builds treat warnings as errors.
NORMAL_PRESET := $(if $(CI),ci,release)
ASAN_PRESET := $(if $(CI),ci-asan,asan)

PACKAGES := cmake ninja-build g++ pkg-config libxml2-dev libminizip-dev zlib1g-dev libgtest-dev gettext
# Other zip programs, which make the test suite's archives of other producers,
# and an independent zip reader for the zip fuzz target's differential check.
TEST_PACKAGES := zip p7zip-full libarchive-tools python3 libarchive-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps test-deps build test test-normal test-asan clean

# Installs those of the Debian packages $(1) that are missing, with
# `apt-get update` first; does nothing when all are present.
define install-missing
	@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install-missing,$(PACKAGES))

test-deps: deps
	$(call install-missing,$(TEST_PACKAGES))

build: deps
	cmake --preset $(NORMAL_PRESET) >/dev/null
	cmake --build --preset $(NORMAL_PRESET) -j $(JOBS)

test: test-normal test-asan

test-normal: test-deps
	cmake --preset $(NORMAL_PRESET) >/dev/null
	cmake --build --preset $(NORMAL_PRESET) -j $(JOBS)
	tests/brief-ctest.sh --preset $(NORMAL_PRESET) -j $(JOBS)

test-asan: test-deps
	cmake --preset $(ASAN_PRESET) >/dev/null
	cmake --build --preset $(ASAN_PRESET) -j $(JOBS)
	tests/brief-ctest.sh --preset $(ASAN_PRESET) -j $(JOBS)

clean:
	rm -rf build

# --- Fuzzing: `make fuzz` builds the libFuzzer targets (preset `fuzz`, clang
# with ASan and UBSan) and runs each for FUZZ_SECONDS over its corpus; it
# fails when a target finds something.
FUZZ_SECONDS ?= 600
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev libarchive-dev

.PHONY: fuzz fuzz-deps

fuzz-deps: deps
	$(call install-missing,$(FUZZ_PACKAGES))

fuzz: fuzz-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz --target fuzzers -j $(JOBS)
	fuzz/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

# The tool on the example package, against a demo installation in the build
# folder (examples/run-demo.sh).
.PHONY: demo
demo: deps
	cmake --preset $(NORMAL_PRESET) >/dev/null
	cmake --build --preset $(NORMAL_PRESET) -j $(JOBS) --target LumoraMonitorFileSetting example_package
	examples/run-demo.sh build/$(NORMAL_PRESET)

# --- The Debian package: `make deb` builds the .deb of the shipped build
# (cpack) into build/$(NORMAL_PRESET)/ and fails on any lintian error or
# warning (informational tags are printed as well).
DEB_PACKAGES := lintian dpkg-dev binutils

.PHONY: deb
deb: build
	$(call install-missing,$(DEB_PACKAGES))
	cd build/$(NORMAL_PRESET) && rm -f lumora-monitor-file-setting_*.deb && cpack -G DEB >/dev/null
	lintian -I --pedantic --fail-on error,warning build/$(NORMAL_PRESET)/lumora-monitor-file-setting_*.deb
	@echo "Built and checked:" build/$(NORMAL_PRESET)/lumora-monitor-file-setting_*.deb

# --- Real dialogs: the tool's messages as zenity dialogs on an X server of
# their own (Xvfb), under UTF-8 and legacy Japanese locales. `make test` runs
# these too where Xvfb and zenity are installed, and skips them otherwise.
DESKTOP_PACKAGES := xvfb zenity locales

.PHONY: test-desktop
test-desktop: build
	$(call install-missing,$(DESKTOP_PACKAGES))
	cmake --build --preset $(NORMAL_PRESET) -j $(JOBS) --target app_tests
	build/$(NORMAL_PRESET)/tests/app/app_tests --gtest_filter='Locales/RealDesktopTest.*'

# --- Runs that meet: two runs of the built tool at once on one store and in
# one package folder, STRESS_ROUNDS times each. Not part of `make test`,
# which repeats them three times.
STRESS_ROUNDS ?= 100

.PHONY: stress
stress: build
	LMFS_STRESS_ROUNDS=$(STRESS_ROUNDS) build/$(NORMAL_PRESET)/tests/app/app_tests --gtest_filter='ConcurrentRuns.*'

# --- Benchmarks: `make bench` builds the benchmark programs and the tool
# (with the pause off and as shipped) and prints the figures of
# bench/RESULTS.md. Not part of `make test`.
BENCH_PACKAGES := unzip

.PHONY: bench bench-deps

bench-deps: deps
	$(call install-missing,$(BENCH_PACKAGES))

bench: bench-deps
	JOBS=$(JOBS) bench/run-benchmarks.sh
