# The two set-up commands: `make run` and `make test`. Both install what they need first.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
JOBS       ?= $(shell nproc)

.PHONY: run test test-sanitize build deps-build deps-test clean demo

run: deps-build build
	./$(BUILD)/ostrevan

# --no-tests=error: a build directory configured without GoogleTest must fail here, not pass.
test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# The same suite with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps-test
	cmake -S . -B $(BUILD_SAN) -DOSTREVAN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD_SAN) -j $(JOBS)
	ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

# A calibration on a private two-monitor X server with simulated touches: no touch screen or
# desktop needed. Prints the report and saves a screenshot.
DEMO_SCREENSHOT ?= docs/demo.png
demo: deps-test build
	scripts/demo --program $(BUILD)/ostrevan --xpress $(BUILD)/tests/e2e/xpress --screenshot $(DEMO_SCREENSHOT)

build:
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

deps-build:
	@scripts/install-deps build

deps-test:
	@scripts/install-deps test

# Every build directory that the targets here make.
clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_INSTALL) $(BUILD_FUZZ) $(BUILD_BENCH)

# `make install` makes a Release build in its own directory and installs it, stripped, under
# PREFIX (default /usr/local), below DESTDIR when that is given; `make uninstall` removes what
# that install laid down, below the DESTDIR the install recorded (cmake/install.cmake).
PREFIX        ?= /usr/local
BUILD_INSTALL ?= build-install
# Absolute, since the uninstall runs in the build directory.
INSTALL_DESTDIR = $(if $(DESTDIR),$(abspath $(DESTDIR)))

.PHONY: install uninstall deb

install: deps-build
	cmake -S . -B $(BUILD_INSTALL) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DBUILD_TESTING=OFF
	cmake --build $(BUILD_INSTALL) -j $(JOBS)
	DESTDIR="$(INSTALL_DESTDIR)" cmake --install $(BUILD_INSTALL) --strip

uninstall:
	@test -f $(BUILD_INSTALL)/install_manifest.txt || \
	  { echo "Nothing to uninstall: $(BUILD_INSTALL)/install_manifest.txt is missing (run make install first)" >&2; exit 1; }
	DESTDIR="$(INSTALL_DESTDIR)" cmake --build $(BUILD_INSTALL) --target uninstall

# The Debian package (binary only), written to the parent directory and checked by lintian;
# the tree is cleaned afterwards. Installs dpkg-dev, debhelper and lintian when missing.
deb:
	@scripts/install-deps deb
	dpkg-buildpackage -us -uc -b --post-clean
	lintian ../ostrevan_$$(dpkg-parsechangelog -S Version)_$$(dpkg-architecture -qDEB_HOST_ARCH).changes

# libFuzzer on the numeric and text core (installs clang-14 and libclang-rt-14-dev): the three
# targets run side by side for FUZZ_SECONDS each in build-fuzz/; fails when one finds a fault.
FUZZ_SECONDS ?= 50
BUILD_FUZZ   ?= build-fuzz

.PHONY: fuzz
fuzz:
	@scripts/install-deps fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) BUILD_FUZZ=$(BUILD_FUZZ) fuzz/run.sh

# Benchmarks (bench/run.py): the program on private X servers against a minimal GTK 3 program
# and xinput_calibrator, and the core costs with Google Benchmark; prints a table of medians
# and ratios. Its own Release build in BUILD_BENCH. `make bench-smoke` measures everything once
# and checks only that the table is complete (CI runs it); its figures mean nothing.
BUILD_BENCH ?= build-bench

.PHONY: bench bench-smoke bench-build
bench: bench-build
	python3 -B bench/run.py --build $(BUILD_BENCH) --table $(BUILD_BENCH)/bench-table.md

bench-smoke: bench-build
	python3 -B bench/run.py --build $(BUILD_BENCH) --smoke --table $(BUILD_BENCH)/bench-smoke-table.md

bench-build:
	@scripts/install-deps bench
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DOSTREVAN_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
