# The everyday commands; see README.md and CONTRIBUTING.md.
JOBS ?= $(shell nproc)
# cmake --build runs make again below this one: keep its "Entering directory" lines out.
MAKEFLAGS += --no-print-directory

.PHONY: run build test lint clean screenshots bench

# Builds the program (Release) and runs it among its pictures.
run: build
	@cd pictures && ../build/release/comfort-advisor

build:
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# Installs what the tests need (when missing), then builds and runs every test: with g++ and
# with clang++, sanitizers on and warnings as errors, plus the fuzzing of the number entry.
test:
	bash tests/install-test-deps.sh
	bash tests/run-all.sh

# clang-tidy over the program's own sources (checks in .clang-tidy), and clang-format over every
# C++ file in the project, changing nothing.
lint:
	bash tests/install-test-deps.sh
	bash tests/lint.sh

clean:
	rm -rf build

# Remakes the pictures of the screens in doc/screens, and the animated session, from the real
# program on a pseudo-terminal.
screenshots:
	bash tests/install-test-deps.sh
	cmake -S . -B build/screenshots -DCOMFORT_TESTS=ON
	cmake --build build/screenshots -j $(JOBS) --target make_screenshots
	build/screenshots/tests/make_screenshots doc/screens

# Builds the benchmarks (Release) and runs them; each prints its figure beside the floor it is
# measured against in the same run.
bench:
	bash tests/install-test-deps.sh
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCOMFORT_TESTS=ON
	cmake --build build/bench -j $(JOBS) --target picture_bench answer_bench
	build/bench/tests/bench/picture_bench
	build/bench/tests/bench/answer_bench
