# Two entry points, both doing all set-up on a fresh Debian 12 machine:
#   make run   builds the program and runs the main job on the local default
#   make test  installs what is missing, configures, builds and runs every test
.PHONY: run test deps build-test build-run bench clean clean-demo ventana

JOBS ?= $(shell nproc)
TEST_DIR := build/test
RUN_DIR := build/run
BENCH_DIR := build/bench
DEMO_DIR ?= build/demo

deps:
	./scripts/install-deps

build-test: deps
	@if [ ! -f $(TEST_DIR)/build.ninja ]; then \
	  cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOVLN_SANITIZE=ON -DOVLN_WERROR=ON; fi
	cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

build-run: deps
	@if [ ! -f $(RUN_DIR)/build.ninja ]; then \
	  cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVLN_BUILD_TESTS=OFF; fi
	cmake --build $(RUN_DIR) -j $(JOBS)

# The local demo: a private PostgreSQL with the demo company in one data folder (DEMO_DIR, reused by the next
# run), the simulated tax authority, then "Enviar y recibir información del SII" for the demo company's pending
# documents (scripts/demo-run). `make clean-demo` removes the data folder.
run: build-run
	./scripts/demo-run "$(RUN_DIR)" "$(DEMO_DIR)"

clean-demo:
	./scripts/demo-run --clean "$(DEMO_DIR)"

# The program's main window on the demo company (user DEMO) on the user's display, with the demo's services up (the
# same data folder as `make run`; the first of the two makes it). It ends when the window is closed.
ventana: build-run
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "make ventana: no display (DISPLAY and WAYLAND_DISPLAY are empty); run it in a desktop session" >&2; \
	  exit 1; fi
	./scripts/demo-run --con-servicios "$(RUN_DIR)" "$(DEMO_DIR)" -- "$(RUN_DIR)/app/ovalin" 1 2 DEMO DEMO 3054

# The benchmarks (Release build) against one throwaway PostgreSQL server with the suite's tables, started and
# stopped by scripts/bench-run; BENCH_ARGS go to every benchmark program (e.g. --benchmark_filter=...).
bench: deps
	@if [ ! -f $(BENCH_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVLN_BUILD_TESTS=OFF -DOVLN_BUILD_BENCH=ON; fi
	cmake --build $(BENCH_DIR) -j $(JOBS)
	./scripts/bench-run $(BENCH_DIR) $(BENCH_ARGS)

clean:
	rm -rf build
