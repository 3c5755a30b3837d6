# Two commands for a newcomer: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# ccache, where installed, keeps compiled objects between builds of every tree (CI starts with an empty cache).
CCACHE := $(shell command -v ccache 2>/dev/null)
LAUNCHER := $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))

.PHONY: run test build deps test-deps bench format clean test-asan

deps:
	bash tools/install-deps.sh

test-deps:
	bash tools/install-deps.sh --test

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(LAUNCHER)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds only the application, not the tests.
run: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(LAUNCHER)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target sorvane
	$(BUILD_DIR)/src/sorvane

# Every check. Once the normal build is done the checks run side by side, CHECK_SLOTS at a time, each one's
# output printed whole when it ends: the desktop tests mostly wait, so the other builds use the processors
# meanwhile, at a lower priority (CHECK_NICE, which also keeps their own make's -j apart from these slots) so
# that the desktops are not starved. The longest come first.
CHECKS := check-ctest check-asan check-package check-lint check-tsan check-fuzz check-bench
CHECK_SLOTS ?= 4
CHECK_NICE ?= env -u MAKEFLAGS nice -n 19
test: test-deps build
	$(MAKE) --no-print-directory -j $(CHECK_SLOTS) --output-sync=target $(CHECKS)

.PHONY: $(CHECKS)
check-ctest:
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The benchmarks keep building.
check-bench:
	$(CHECK_NICE) cmake --build $(BUILD_DIR) -j $(JOBS) --target bench

# The unit tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer (only their targets); any
# report fails.
test-asan: test-deps
	$(MAKE) --no-print-directory check-asan
check-asan:
	cmake -S . -B $(BUILD_DIR)-asan -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=address,undefined $(LAUNCHER)
	$(CHECK_NICE) cmake --build $(BUILD_DIR)-asan -j $(JOBS) --target tests_unit
	cd $(BUILD_DIR)-asan && $(CHECK_NICE) ctest --output-on-failure -j $(JOBS) -L unit

.PHONY: test-tsan test-fuzz fuzz fuzz-build

# The tests of the threaded parts (label `threads`) built with ThreadSanitizer; only their targets are
# built. Any report fails (tests/tsan.supp lists the false positives from the uninstrumented Qt).
test-tsan: test-deps
	$(MAKE) --no-print-directory check-tsan
check-tsan:
	cmake -S . -B $(BUILD_DIR)-tsan -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=thread $(LAUNCHER)
	$(CHECK_NICE) cmake --build $(BUILD_DIR)-tsan -j $(JOBS) --target tests_threads
	cd $(BUILD_DIR)-tsan && $(CHECK_NICE) ctest --output-on-failure -j $(JOBS) -L threads

# libFuzzer targets (clang, ASan + UBSan) for everything that reads outside input, see fuzz/.
fuzz-build: test-deps
	$(MAKE) --no-print-directory check-fuzz-build
.PHONY: check-fuzz-build
check-fuzz-build:
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(BUILD_DIR)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DSORVANE_SANITIZE=address,undefined -DSORVANE_FUZZ=ON -DBUILD_TESTING=OFF $(LAUNCHER)
	$(CHECK_NICE) cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target fuzzers

# A short run with a fixed seed, part of `make test`.
test-fuzz: test-deps
	$(MAKE) --no-print-directory check-fuzz
check-fuzz: check-fuzz-build
	$(CHECK_NICE) bash tools/run-fuzzers.sh $(BUILD_DIR)-fuzz 5 1

# A long run: FUZZ_SECONDS per target (10 minutes unless given), a new seed every time.
FUZZ_SECONDS ?= 600
fuzz: fuzz-build
	bash tools/run-fuzzers.sh $(BUILD_DIR)-fuzz $(FUZZ_SECONDS) 0

# Static analysis of src/ (clang-tidy with .clang-tidy, cppcheck), the format of every C++ file
# (.clang-format) and shellcheck over every shell script; any finding fails.
.PHONY: lint
lint: test-deps build
	$(MAKE) --no-print-directory check-lint
check-lint:
	$(CHECK_NICE) bash tools/lint.sh $(BUILD_DIR) $(JOBS)

bench: test-deps build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target bench
	taskset -c 0 $(BUILD_DIR)/bench/sorvane-bench
	taskset -c 0 $(BUILD_DIR)/bench/sorvane-detection-report
	bash bench/capture-bench.sh $(BUILD_DIR)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR)

# The running application's memory, CPU time, launch time and popup latency (README: Resource budget).
.PHONY: bench-budget
bench-budget: test-deps build
	bash bench/budget.sh $(BUILD_DIR)

# The Debian package $(PACKAGE_DIR)/sorvane_<version>_<arch>.deb, built with dpkg-buildpackage from a clean
# copy of the tree (README: Installing). Its tests are left to `make test` unless DEB_BUILD_OPTIONS is given.
PACKAGE_DIR ?= $(BUILD_DIR)-package
DEB_BUILD_OPTIONS ?= nocheck
.PHONY: package package-deps package-check package-install-test

package-deps:
	bash tools/install-deps.sh --package

package: package-deps
	$(MAKE) --no-print-directory check-package-build
.PHONY: check-package-build
check-package-build:
	DEB_BUILD_OPTIONS='$(DEB_BUILD_OPTIONS)' $(CHECK_NICE) bash tools/build-package.sh $(PACKAGE_DIR) $(JOBS)

# The package's metadata, manual page, lintian and contents (part of `make test`).
package-check: package-deps
	$(MAKE) --no-print-directory check-package
check-package: check-package-build
	bash tools/check-package.sh $(PACKAGE_DIR)

# Installs the package into a fresh minimal Debian 12 root, runs it there, removes it (a few minutes).
package-install-test: package
	bash tools/package-install-test.sh $(PACKAGE_DIR)
