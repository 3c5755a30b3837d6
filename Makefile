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

run: build
	$(BUILD_DIR)/src/sorvane

test: test-deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan
	$(MAKE) lint

# The unit tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
test-asan: test-deps
	cmake -S . -B $(BUILD_DIR)-asan -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=address,undefined
	cmake --build $(BUILD_DIR)-asan -j $(JOBS)
	cd $(BUILD_DIR)-asan && ctest --output-on-failure -j $(JOBS) -L unit

# Static analysis of src/ (clang-tidy with .clang-tidy, cppcheck); any finding fails.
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
