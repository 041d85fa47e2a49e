# make: build BRIGHTBG.COM and the host tests; make test: every test; make demo: run it in DOSBox.
BUILD := build
JOBS := $(shell nproc)

.PHONY: all host dos test package deps clean

all: host dos

deps:
	@tools/install-deps

host: deps
	@cmake -S . -B $(BUILD)/host -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(BUILD)/host -j $(JOBS)

dos: deps
	@cmake -S . -B $(BUILD)/dos -DBRIGHTBG_DOS=ON >/dev/null
	@cmake --build $(BUILD)/dos -j $(JOBS)

test: all
	@ctest --test-dir $(BUILD)/host --output-on-failure -j $(JOBS)
	@tests/e2e/run-dosbox
	@tools/make-package >/dev/null
	@tests/package/check_package.py

package: dos
	@tools/make-package

clean:
	rm -rf $(BUILD)
