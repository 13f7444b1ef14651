# The two commands of the README:
#   make run    installs what is needed, builds, and runs the main job
#   make test   installs what is needed, builds, and runs every test
JOBS ?= $(shell nproc)

.PHONY: run test deps build build-asan build-release unit asan-unit bench clean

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

test: unit asan-unit

run: build-release
	bash scripts/run-main.sh

bench: build-release
	bash scripts/run-benchmarks.sh

clean:
	rm -rf build
