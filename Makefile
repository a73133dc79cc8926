# Set-up and entry points on a fresh Debian machine.
#   make run    release build, then start the game
#   make mendrel  release build, then start the patcher
#   make test   sanitizer build, then every test through CTest
#   make tsan   ThreadSanitizer build, then the tests matching TSAN_TESTS (all by default)
#   make bench  release build of the benchmarks (not run by CI)
#   make fuzz   clang build of the libFuzzer targets in fuzz/ (not run by CI)

DEBIAN_PACKAGES := cmake g++ make pkg-config python3 \
  libsdl1.2-compat-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev libsdl2-dev \
  libogg-dev libvorbis-dev libtheora-dev libxerces-c-dev \
  zlib1g-dev libbz2-dev libssl-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev liblua5.4-dev \
  fonts-dejavu-core xvfb xauth imagemagick libx11-dev \
  clang-14 libclang-rt-14-dev \
  ffmpeg \
  libplist-dev patch libgtk-3-dev unrtf xdotool

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

TSAN_TESTS ?= .

.PHONY: run mendrel test tsan bench fuzz deps clean

deps:
	@missing=$$(for p in $(DEBIAN_PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

run: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARROWIND_TESTS=OFF
	cmake --build build/release --target Tarrowind Mendrel -j$(JOBS)
	cd build/release/game/shell && ./Tarrowind

mendrel: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARROWIND_TESTS=OFF
	cmake --build build/release --target Mendrel -j$(JOBS)
	cd build/release/patcher && ./Mendrel

test: deps
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DTARROWIND_SANITIZE=ON
	cmake --build build/test -j$(JOBS)
	cd build/test && SDL_VIDEODRIVER=$${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=$${SDL_AUDIODRIVER:-dummy} \
	  TW_TEST_SUPPORT=$(CURDIR)/tests/support \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j$(JOBS)

tsan: deps
	cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DTARROWIND_TSAN=ON
	cmake --build build/tsan -j$(JOBS)
	cd build/tsan && SDL_VIDEODRIVER=$${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=$${SDL_AUDIODRIVER:-dummy} \
	  TW_TEST_SUPPORT=$(CURDIR)/tests/support \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/tests/support/tsan.supp halt_on_error=1" \
	  ctest --output-on-failure -j$(JOBS) -R "$(TSAN_TESTS)"

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTARROWIND_TESTS=OFF -DTARROWIND_BENCH=ON
	cmake --build build/bench -j$(JOBS)

fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTARROWIND_TESTS=OFF -DTARROWIND_FUZZ=ON
	cmake --build build/fuzz -j$(JOBS)

clean:
	rm -rf build
