# The two everyday commands; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run build test clean screenshots

# Builds the program (Release) and runs it among its pictures.
run: build
	cd pictures && $(abspath $(BUILD))/comfort-advisor

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Installs what the tests need (when missing), then builds and runs every test: with g++ and
# with clang++, sanitizers on and warnings as errors, plus the fuzzing of the number entry.
test:
	bash tests/install-test-deps.sh
	bash tests/run-all.sh

clean:
	rm -rf $(BUILD)

# Remakes the pictures of the screens in doc/screens, and the animated session, from the real
# program on a pseudo-terminal.
screenshots:
	bash tests/install-test-deps.sh
	cmake -S . -B build/screenshots -DCOMFORT_TESTS=ON
	cmake --build build/screenshots -j $(JOBS) --target make_screenshots
	build/screenshots/tests/make_screenshots doc/screens
