# The two set-up commands: `make run` and `make test`. Both install what they need first.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
JOBS       ?= $(shell nproc)

.PHONY: run test test-sanitize build deps-build deps-test clean

run: deps-build build
	./$(BUILD)/ostrevan

test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same suite with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps-test
	cmake -S . -B $(BUILD_SAN) -DOSTREVAN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD_SAN) -j $(JOBS)
	ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

build:
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

deps-build:
	@scripts/install-deps build

deps-test:
	@scripts/install-deps test

clean:
	rm -rf $(BUILD) $(BUILD_SAN)
