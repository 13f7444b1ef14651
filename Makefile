# The two commands of the README:
#   make run    installs what is needed, builds, and runs the main job
#   make test   installs what is needed, builds, and runs every test
JOBS ?= $(shell nproc)

.PHONY: run test deps build build-asan build-release build-fuzz unit asan-unit fuzz bench clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

unit: build
	ctest --preset default -j $(JOBS)

asan-unit: build-asan
	ctest --preset asan -j $(JOBS) -L unit

build-fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

fuzz: build-fuzz
	bash scripts/run-fuzzers.sh

test: unit asan-unit fuzz

run: build-release
	bash scripts/run-main.sh

bench: build-release
	bash scripts/run-benchmarks.sh

clean:
	rm -rf build
