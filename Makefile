# The project's front door. Each target installs the Debian packages it
# needs (through sudo when not root), configures only what it builds, and
# shows a configure failure with its reason.
#
#   make demo    the tool on the example package, against a demo installation
#   make test    the test suite, in a normal and a sanitizer build
#   make deb     the Debian package, checked with lintian
#
# Run in a pipe or into a log, the output keeps to lines of at most 100
# columns; the build's progress and the tests' progress count show only on a
# terminal.

SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
JOBS ?= 2
# CI builds treat warnings as errors.
NORMAL_PRESET := $(if $(CI),ci,release)
ASAN_PRESET := $(if $(CI),ci-asan,asan)

# What the programs are built with.
PACKAGES := cmake ninja-build g++ pkg-config libxml2-dev libzip-dev zlib1g-dev nettle-dev gettext
# What the tests need besides: GoogleTest, the zip programs that make the
# suite's archives of other producers, an independent zip reader for the
# zip fuzz target's differential check, and an X server of the tests' own
# with zenity and the Japanese locale sources for the real dialogs.
TEST_PACKAGES := libgtest-dev zip p7zip-full libarchive-tools python3 libarchive-dev xvfb zenity locales
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps test-deps build test test-normal test-asan clean

# Installs those of the Debian packages $(1) that are missing, with
# `apt-get update` first; does nothing when all are present. apt's own
# output is shown only when it fails.
define install-missing
	@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing | fold -s -w 100; \
	  log=$$(mktemp); \
	  if ! { $(SUDO) apt-get update -qq && \
	         DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	       } > "$$log" 2>&1; then \
	    cat "$$log"; rm -f "$$log"; exit 1; \
	  fi; \
	  rm -f "$$log"; \
	fi
endef

# Configures the preset $(1). cmake's report goes to build/configure-$(1).log
# and is shown when the configure fails; what it leaves out is said always.
define configure
	@mkdir -p build
	@cmake --preset $(1) > build/configure-$(1).log || { cat build/configure-$(1).log; exit 1; }
endef

# Builds the preset $(1) (the targets $(2), or all); the progress of each
# step shows only on a terminal.
define compile
	@echo "Building: preset $(1)$(if $(2), $(2))"
	@if [ -t 1 ]; then cmake --build --preset $(1) -j $(JOBS) $(2); \
	else cmake --build --preset $(1) -j $(JOBS) $(2) -- --quiet; fi
endef

deps:
	$(call install-missing,$(PACKAGES))

test-deps: deps
	$(call install-missing,$(TEST_PACKAGES))

build: deps
	$(call configure,$(NORMAL_PRESET))
	$(call compile,$(NORMAL_PRESET))

test: test-normal test-asan

test-normal: test-deps
	$(call configure,$(NORMAL_PRESET))
	$(call compile,$(NORMAL_PRESET))
	tests/brief-ctest.sh --preset $(NORMAL_PRESET) -j $(JOBS)

test-asan: test-deps
	$(call configure,$(ASAN_PRESET))
	$(call compile,$(ASAN_PRESET))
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
	$(call configure,fuzz)
	$(call compile,fuzz,--target fuzzers)
	fuzz/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

# The tool on the example package, against a demo installation in the build
# folder (examples/run-demo.sh).
.PHONY: demo
demo: deps
	$(call configure,$(NORMAL_PRESET))
	$(call compile,$(NORMAL_PRESET),--target LumoraMonitorFileSetting lumora-monitor-file-check example_package)
	examples/run-demo.sh build/$(NORMAL_PRESET)

# --- The Debian package: `make deb` builds the .deb of the shipped build
# (cpack) into build/$(NORMAL_PRESET)/ and fails on any lintian error or
# warning (informational tags are printed as well), and on any hardening
# that hardening-check misses but for what the build cannot have
# (packaging/check-hardening.sh).
DEB_PACKAGES := lintian dpkg-dev binutils devscripts

.PHONY: deb
deb: build
	$(call install-missing,$(DEB_PACKAGES))
	cd build/$(NORMAL_PRESET) && rm -f lumora-monitor-file-setting_*.deb && cpack -G DEB >/dev/null
	lintian -I --pedantic --fail-on error,warning build/$(NORMAL_PRESET)/lumora-monitor-file-setting_*.deb
	packaging/check-hardening.sh build/$(NORMAL_PRESET)/lumora-monitor-file-setting_*.deb
	@echo "Built and checked:" build/$(NORMAL_PRESET)/lumora-monitor-file-setting_*.deb

# --- Installing: `make install` puts the programs, their man pages and the
# check's catalogue under PREFIX (/usr/local); `make install-deb` installs the
# .deb that `make deb` makes. Both through sudo when not root.
PREFIX ?= /usr/local

.PHONY: install install-deb
install: deps
	$(call configure,$(NORMAL_PRESET))
	$(call compile,$(NORMAL_PRESET),--target LumoraMonitorFileSetting lumora-monitor-file-check \
	  lumora-monitor-file-pack wrap-monitor-file lmfs_packaged_docs lmfs_check_catalogue)
	$(SUDO) cmake --install build/$(NORMAL_PRESET) --prefix $(PREFIX) > /dev/null
	@# The list of what was installed stays the user's, so that a later build
	@# or `make deb` may write it again.
	@$(SUDO) chown "$$(id -u):$$(id -g)" build/$(NORMAL_PRESET)/install_manifest.txt
	@echo "Installed under $(PREFIX): LumoraMonitorFileSetting, lumora-monitor-file-check," \
	  "lumora-monitor-file-pack, wrap-monitor-file"

install-deb: deb
	$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
	  ./build/$(NORMAL_PRESET)/lumora-monitor-file-setting_*.deb > /dev/null
	@echo "Installed:" build/$(NORMAL_PRESET)/lumora-monitor-file-setting_*.deb

# --- The front door on fresh machines: `make demo`, `make deb`, `make test`
# and the README's install block (as root, and as a user with sudo), each in
# its own fresh minimal Debian 12 (debootstrap, with git and make only) from
# a clone of the commit under test in /root. Needs root. CI runs it.
FRESH_PACKAGES := debootstrap

.PHONY: fresh-machines
fresh-machines:
	$(call install-missing,$(FRESH_PACKAGES))
	tests/fresh-machine.sh demo deb test install install-as-user

# --- File systems a store may live on: the replacement of model folders,
# with a kill at every mutating step, on ext4, xfs, btrfs, tmpfs, exFAT and
# FAT through FUSE and an overlay (tests/filesystems/run-matrix.sh). Needs
# root; CI runs it.
FS_PACKAGES := strace e2fsprogs xfsprogs btrfs-progs dosfstools fusefat exfat-fuse exfatprogs python3

.PHONY: test-filesystems
test-filesystems: deps
	$(call install-missing,$(FS_PACKAGES))
	$(call configure,$(NORMAL_PRESET))
	$(call compile,$(NORMAL_PRESET),--target LumoraMonitorFileSetting lumora-monitor-file-check wrap-monitor-file)
	tests/filesystems/run-matrix.sh build/$(NORMAL_PRESET)

# --- Many machines: the Ansible collection in ansible/ on a real engine with
# four managed hosts (Debian 12 trees reached through sshd on loopback
# ports), tests/ansible/run-ansible-test.sh. Needs root; CI runs it.
ANSIBLE_PACKAGES := ansible-core openssh-client debootstrap python3 python3-pycodestyle yamllint

.PHONY: test-ansible
test-ansible: deb
	$(call install-missing,$(ANSIBLE_PACKAGES))
	$(call compile,$(NORMAL_PRESET),--target example_package)
	tests/ansible/run-ansible-test.sh build/$(NORMAL_PRESET)

# --- Real dialogs alone: the tool's messages as zenity dialogs on an X
# server of their own (Xvfb), under UTF-8 and legacy Japanese locales.
# `make test` runs them with the rest.
.PHONY: test-desktop
test-desktop: test-deps
	$(call configure,$(NORMAL_PRESET))
	$(call compile,$(NORMAL_PRESET),--target app_tests)
	build/$(NORMAL_PRESET)/tests/app/app_tests --gtest_filter='Locales/RealDesktopTest.*'

# --- Runs that meet: two runs of the built tool at once on one store and in
# one package folder, STRESS_ROUNDS times each. Not part of `make test`,
# which repeats them three times.
STRESS_ROUNDS ?= 100

.PHONY: stress
stress: test-deps
	$(call configure,$(NORMAL_PRESET))
	$(call compile,$(NORMAL_PRESET),--target app_tests)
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
