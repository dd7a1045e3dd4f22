# Voxtide: `make run` builds and starts the program, `make test` builds and runs every test.
# Both first install whatever Debian packages are missing.

JOBS       ?= $(shell nproc)
BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
TSAN_BUILD ?= build-tsan
PREFIX     ?= $(HOME)/.local

.PHONY: all deps build run test bench install clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/voxtide

test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVOXTIDE_SANITIZE=ON -DVOXTIDE_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVOXTIDE_TSAN=ON -DVOXTIDE_TESTS=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target voxtide_threaded_tests
	cd $(TSAN_BUILD) && ctest --output-on-failure -L threads

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVOXTIDE_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bash bench/run_all.sh $(BENCH_BUILD)

# Installs for the current user: the program under $(PREFIX)/lib/voxtide, the launcher
# $(PREFIX)/bin/voxtide, a desktop entry and the icon.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(TSAN_BUILD)
