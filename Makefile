# The everyday commands; see README.md and CONTRIBUTING.md. GNU make (gmake on the BSDs).
JOBS ?= $(shell sh tests/processors.sh)
# cmake --build runs a make of its own below this one, which need not be this make: it gets
# none of this make's settings, and so prints no "Entering directory" lines either.
CMAKE_BUILD = env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build

.PHONY: run build test lint clean screenshots bench

# Builds the program (Release) and runs it in pictures/, where its four screens are.
run: build
	@cd pictures && ../build/release/comfort-advisor

build:
	@cmake --preset release >/dev/null
	@$(CMAKE_BUILD) --preset release -j $(JOBS)

# Installs the program (Release) under PREFIX, and under DESTDIR when that is set, through
# cmake --install, and records in build/release/installs/ the files it wrote and the folders it
# made there. uninstall, with the same PREFIX and DESTDIR, removes exactly those files and those
# folders once empty, and refuses where no install is recorded.
.PHONY: install uninstall
PREFIX ?= /usr/local
RELEASE_BUILD = build/release
INSTALL_PLACE = -DBUILD=$(RELEASE_BUILD) -DPREFIX="$(PREFIX)" -DDESTDIR="$(DESTDIR)"
install: build
	@cmake $(INSTALL_PLACE) -P packaging/make_install.cmake

uninstall:
	@cmake $(INSTALL_PLACE) -P packaging/uninstall.cmake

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
	$(CMAKE_BUILD) build/screenshots -j $(JOBS) --target make_screenshots
	build/screenshots/tests/make_screenshots doc/screens

# Builds the benchmarks (Release) and runs them; each prints its figure beside the floor it is
# measured against in the same run.
bench:
	bash tests/install-test-deps.sh
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCOMFORT_TESTS=ON
	$(CMAKE_BUILD) build/bench -j $(JOBS) --target picture_bench answer_bench
	build/bench/tests/bench/picture_bench
	build/bench/tests/bench/answer_bench
