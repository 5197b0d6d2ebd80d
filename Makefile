# Set-up, build, run and test on Debian 12. Every target installs what is missing first.
# ARCH=arm64 or ARCH=armhf cross-builds for an arm gateway into build-ARCH/ (make package).
HOST_ARCH := $(shell dpkg --print-architecture)
ARCH    ?= $(HOST_ARCH)
ifeq ($(ARCH),$(HOST_ARCH))
BUILD   ?= build
else
BUILD   ?= build-$(ARCH)
CROSS   := $(ARCH)
endif
JOBS    ?= 2
# What building and running need (make build, run, demo), then what the package needs, then
# what only the tests need (sanitizer runtime, fuzzing, benchmarks, X11 and accessibility
# tools, package checks, the message broker, Prometheus and its promtool, systemd-analyze).
APT_PACKAGES := cmake make g++ qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev \
                qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n libgl-dev fonts-wine \
                pkg-config libmosquitto-dev prometheus-cpp-dev
PACKAGE_APT_PACKAGES := dpkg-dev file
TEST_APT_PACKAGES := $(PACKAGE_APT_PACKAGES) xvfb xauth xdotool imagemagick \
                clang libclang-rt-14-dev libbenchmark-dev \
                lintian desktop-file-utils appstream \
                libx11-dev at-spi2-core dbus-daemon python3-pyatspi gir1.2-atspi-2.0 orca \
                mosquitto mosquitto-clients openssl bash-completion python3 prometheus systemd
# A cross build: Debian's cross compilers, qemu-user to run the arm programs, and the arm
# libraries installed beside the host's (multi-arch). prometheus-cpp's development package
# cannot be installed for a second architecture (it needs civetweb, which is not multi-arch):
# it and what its CMake files name are unpacked into $(CROSS_ROOT) instead.
CROSS_TARGET_LIBS := qt6-base-dev qt6-serialport-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libgl-dev \
                qt6-tools-dev libmosquitto-dev zlib1g-dev libcurl4-openssl-dev libprometheus-cpp-pull1.0
CROSS_APT_PACKAGES = crossbuild-essential-$(CROSS) qemu-user $(addsuffix :$(CROSS),$(CROSS_TARGET_LIBS))
CROSS_UNPACKED := prometheus-cpp-dev libprometheus-cpp-core1.0 libprometheus-cpp-pull1.0 libprometheus-cpp-push1.0 \
                libcivetweb-dev libcivetweb1 civetweb
CROSS_ROOT = $(BUILD)-root
# The arm architectures make test builds, tests under qemu-user and checks.
TEST_ARCHS := arm64 armhf
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
TOOL := $(BUILD)/app/electronic-fuse
SIM  := $(BUILD)/tools/fuse-simulator

ASAN_BUILD   ?= build-asan
SOAK_SECONDS ?= 600
BENCH_SECONDS ?= 10
CI_FUZZ_SECONDS ?= 15
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 120
FUZZ_TARGETS := fuzz_telegram fuzz_singleport_reply fuzz_singleport_file fuzz_twoport_reply fuzz_twoport_file fuzz_config_request

.PHONY: all deps deps-package deps-cross deps-test build run demo package check test test-plain test-package test-arm test-sanitize soak bench bench-nodered node-red fuzz fuzz-build clean

all: build

# Installs the packages named in $(1) that are missing.
define apt_install
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call apt_install,$(APT_PACKAGES))

deps-package: deps
	$(call apt_install,$(PACKAGE_APT_PACKAGES))

# Idempotent: the architecture is added once, the packages installed when missing, the folder
# unpacked once (its marker written last).
deps-cross: deps-package
	@[ -n "$(CROSS)" ] || { echo "deps-cross needs ARCH=arm64 or ARCH=armhf"; exit 2; }
	@dpkg --print-foreign-architectures | grep -qx $(CROSS) || { echo "Adding the architecture $(CROSS)"; $(SUDO) dpkg --add-architecture $(CROSS); }
	$(call apt_install,$(CROSS_APT_PACKAGES))
	@[ -f $(CROSS_ROOT)/unpacked ] || { \
	  rm -rf $(CROSS_ROOT) && mkdir -p $(CROSS_ROOT)/debs && \
	  (cd $(CROSS_ROOT)/debs && apt-get download -q $(addsuffix :$(CROSS),$(CROSS_UNPACKED))) && \
	  for deb in $(CROSS_ROOT)/debs/*.deb; do dpkg-deb -x $$deb $(CROSS_ROOT) || exit 1; done && \
	  touch $(CROSS_ROOT)/unpacked; }

# After installing them the build folder is configured again, so that the tests that need
# them (X11, accessibility, broker, benchmarks) are registered in a build made by make demo.
deps-test: deps
	$(call apt_install,$(TEST_APT_PACKAGES))
	@[ ! -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) > /dev/null

ifeq ($(CROSS),)
$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
$(BUILD)/CMakeCache.txt: | deps-cross
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/cross/$(CROSS).cmake -DFUSE_CROSS_ROOT=$(CURDIR)/$(CROSS_ROOT)
endif

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# The tool alone, on whatever port the user picks.
run: build
	$(TOOL)

# The tool against the built-in module simulator on COM1: a four-channel module whose values move.
demo: build
	@$(SIM) --port COM1 --variant 17 --moving & sim=$$!; \
	trap "kill $$sim 2>/dev/null" EXIT INT TERM; \
	sleep 1; $(TOOL); kill $$sim 2>/dev/null; true

# The Debian packages, $(BUILD)/efusectl_<version>_<arch>.deb and electronic-fuse_<version>_<arch>.deb
# (CPack; see packaging/). dpkg-shlibdeps reads a cross build's binaries as $(ARCH)'s.
package: deps-package build
	DEB_HOST_ARCH=$(ARCH) cmake --build $(BUILD) --target package

# The quick answer while working: builds, then runs the tests of pure logic and of windows on
# Qt's offscreen platform (labels unit and offscreen), none that needs a pty or an X server.
check: build
	cd $(BUILD) && ctest --output-on-failure -L 'unit|offscreen' -j$(JOBS)

# Every test: the normal build (with a two-minute soak at full line rate), the Debian packages
# and their checks, both packages for arm64 and armhf tested under qemu-user, the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target briefly.
test: test-plain test-package test-arm test-sanitize
	$(MAKE) fuzz FUZZ_SECONDS=$(CI_FUZZ_SECONDS)

# sync: the build's files are written out before the tests start. Opening a serial port as root
# syncs a lock file to disk, which otherwise waits behind them.
test-plain: deps-test build
	sync
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Package contents, desktop-file-validate, appstreamcli, lintian, the unpacked binary started,
# and (as root) an installed 1.2.2 with an edited serve.conf upgraded to the two packages.
test-package: deps-test package
	tests/package/check-package.sh $(BUILD)
	tests/package/check-upgrade.sh $(BUILD)

# For each arm architecture: both packages cross-built and checked (lintian, contents, arm
# programs), efusectl serve from the package under qemu-user against the simulator and a real
# mosquitto; for arm64 also the tests of pure logic (label unit) under qemu-user.
test-arm: deps-test
	@for arch in $(TEST_ARCHS); do \
	  $(MAKE) package ARCH=$$arch BUILD=build-$$arch && \
	  tests/package/check-package.sh build-$$arch && \
	  tests/package/serve-on-arch.sh build-$$arch || exit 1; \
	done
	cmake --build build-arm64 -j$(JOBS) --target unit-tests
	cd build-arm64 && ctest --output-on-failure -j$(JOBS) -L unit

test-sanitize: deps-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	sync
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j$(JOBS) -LE soak

# The soak test alone, for SOAK_SECONDS (default ten minutes). Both time limits follow the
# length asked for, plus ten minutes for start-up and the end: ctest's (--timeout; the test sets
# no TIMEOUT of its own, which would win over it) and QTest's watchdog (QTEST_FUNCTION_TIMEOUT,
# otherwise five minutes per test function). The test's figures (telegrams sent and decoded,
# resident memory at start, at most and at the end) are shown from ctest's log, pass or fail.
SOAK_LIMIT = $$(( $(SOAK_SECONDS) + 600 ))
soak: deps-test build
	cd $(BUILD) && FUSE_SOAK_SECONDS=$(SOAK_SECONDS) QTEST_FUNCTION_TIMEOUT=$$(( $(SOAK_LIMIT) * 1000 )) \
	  ctest --output-on-failure -L soak --timeout $(SOAK_LIMIT); status=$$?; \
	  grep -h 'telegrams sent' Testing/Temporary/LastTest.log; exit $$status

# What the pure code and the running tool cost (see README, "Measurements"): serve idle with
# 50 silent lines (wake-ups and CPU), at full line rate, and beside the Node-RED flow for 20
# modules, both running at once.
bench: deps-test build node-red
	$(BUILD)/tests/bench/bench_telegram
	$(BUILD)/tests/bench/bench_history
	tools/measure.sh $(BUILD) 30
	$(BUILD)/tests/bench/bench_ui_latency --seconds $(BENCH_SECONDS)
	tools/measure_atspi.sh $(BUILD) 4
	IDLE=50 /usr/bin/python3 tools/measure_serve.py $(BUILD) 20
	/usr/bin/python3 tools/measure_serve.py $(BUILD) 20
	/usr/bin/python3 tools/measure_config.py $(BUILD) 60 20
	SIDE_BY_SIDE=1 NODE_RED=$(NODE_RED_JS) /usr/bin/python3 tools/measure_serve.py $(BUILD) 20 20

# efusectl serve beside the Node-RED flow a plant integrator would build instead (same modules,
# broker and subscriber), three rounds, both running at once: Node-RED and its serial nodes come
# from npm.
NODE_RED_DIR ?= $(BUILD)/node-red
NODE_RED_JS := $(NODE_RED_DIR)/node_modules/node-red/red.js
node-red:
	@command -v npm > /dev/null || $(SUDO) apt-get install -y nodejs npm
	[ -f $(NODE_RED_JS) ] || \
	  npm install --prefix $(NODE_RED_DIR) --no-audit --no-fund node-red@4.1.18 node-red-node-serialport@2.0.3
bench-nodered: deps-test build node-red
	ROUNDS=3 SIDE_BY_SIDE=1 NODE_RED=$(NODE_RED_JS) /usr/bin/python3 tools/measure_serve.py $(BUILD) 20 1 20

# The fuzz targets, each for FUZZ_SECONDS, on a copy of its seed corpus.
fuzz-build: deps-test
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
	  -DBUILD_TESTING=OFF -DFUSE_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target $(FUZZ_TARGETS)

# What a fuzz run holds in memory, bounded. With AddressSanitizer's defaults fuzz_telegram held
# 890 MiB after 60 s, 990 MiB after 120 s and 1155 MiB after 300 s, still growing:
# - malloc_context_size=0: ASan keeps the call stack of every allocation and free in a store
#   that is never freed. Qt's libraries are built without frame pointers, so the fast unwinder
#   runs on past their frames into whatever lies on the stack and almost every stack is new
#   (1.2 million in 120 s; the exact unwinder finds 669): that part grows with run time. The
#   exact unwinder (fast_unwind_on_malloc=0) costs about 40 % of the runs. Without the stacks
#   a report lacks "allocated by" and "freed by"; run the saved input on the target alone (with
#   the defaults) to see them.
# - quarantine_size_mb=64 instead of 256: ASan counts freed blocks held back in their requested
#   bytes, and the small QByteArray and QString blocks here take about three times that with
#   their red zones (some 850 MiB at 256). A use after free here touches a block freed while
#   the same input ran, so 64 MB (seconds of runs) still catches it.
# - -rss_limit_mb=1024: what remains is the corpus, the shadow memory and the held-back blocks,
#   under 200 MiB for each target over ten minutes; a run past 1 GB has a real leak or an
#   unbounded buffer and stops with the input that caused it.
FUZZ_ASAN_OPTIONS ?= malloc_context_size=0:quarantine_size_mb=64
fuzz: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  echo "== $$t, $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=$(FUZZ_ASAN_OPTIONS) \
	  $(FUZZ_BUILD)/tests/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=5 -rss_limit_mb=1024 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/$$t- \
	    $(FUZZ_BUILD)/corpus/$$t tests/fuzz/corpus/$$t > $(FUZZ_BUILD)/$$t.log 2>&1; \
	  status=$$?; tail -n 14 $(FUZZ_BUILD)/$$t.log; [ $$status = 0 ] || exit $$status; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(foreach a,$(TEST_ARCHS),build-$(a) build-$(a)-root)
