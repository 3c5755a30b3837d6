# Two commands for a newcomer: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test build deps test-deps bench format clean test-asan

deps:
	bash tools/install-deps.sh

test-deps:
	bash tools/install-deps.sh --test

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds only the application, not the tests.
run: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target sorvane
	$(BUILD_DIR)/src/sorvane

test: test-deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target bench # the benchmarks keep building
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) test-fuzz
	$(MAKE) lint
	$(MAKE) package-check

# The unit tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
test-asan: test-deps
	cmake -S . -B $(BUILD_DIR)-asan -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=address,undefined
	cmake --build $(BUILD_DIR)-asan -j $(JOBS)
	cd $(BUILD_DIR)-asan && ctest --output-on-failure -j $(JOBS) -L unit

.PHONY: test-tsan test-fuzz fuzz fuzz-build

# The tests of the threaded parts (label `threads`) built with ThreadSanitizer; only their targets are
# built. Any report fails (tests/tsan.supp lists the false positives from the uninstrumented Qt).
test-tsan: test-deps
	cmake -S . -B $(BUILD_DIR)-tsan -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=thread
	cmake --build $(BUILD_DIR)-tsan -j $(JOBS) --target tests_threads
	cd $(BUILD_DIR)-tsan && ctest --output-on-failure -j $(JOBS) -L threads

# libFuzzer targets (clang, ASan + UBSan) for everything that reads outside input, see fuzz/.
fuzz-build: test-deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(BUILD_DIR)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DSORVANE_SANITIZE=address,undefined -DSORVANE_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target fuzzers

# A short run with a fixed seed, part of `make test`.
test-fuzz: fuzz-build
	bash tools/run-fuzzers.sh $(BUILD_DIR)-fuzz 5 1

# A long run: FUZZ_SECONDS per target (10 minutes unless given), a new seed every time.
FUZZ_SECONDS ?= 600
fuzz: fuzz-build
	bash tools/run-fuzzers.sh $(BUILD_DIR)-fuzz $(FUZZ_SECONDS) 0

# Static analysis of src/ (clang-tidy with .clang-tidy, cppcheck), the format of every C++ file
# (.clang-format) and shellcheck over every shell script; any finding fails.
.PHONY: lint
lint: test-deps build
	bash tools/lint.sh $(BUILD_DIR) $(JOBS)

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
	DEB_BUILD_OPTIONS='$(DEB_BUILD_OPTIONS)' bash tools/build-package.sh $(PACKAGE_DIR) $(JOBS)

# The package's metadata, manual page, lintian and contents (part of `make test`).
package-check: package
	bash tools/check-package.sh $(PACKAGE_DIR)

# Installs the package into a fresh minimal Debian 12 root, runs it there, removes it (a few minutes).
package-install-test: package
	bash tools/package-install-test.sh $(PACKAGE_DIR)
