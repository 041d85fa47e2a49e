# make: build BRIGHTBG.COM and the host tests; make test: every test; make demo: run it in DOSBox.
# Each CMake build keeps its artefacts in its own directory under build/; make copies the
# program, its map and its disassembly from build/dos/ to build/.
BUILD := build
JOBS := $(shell nproc)
MAKEFLAGS += --no-print-directory

# Size limits, set from the measure: a regression shows here long before BRIGHTBG.COM outgrows
# one 2 KB allocation unit, or the keeper's resident part its paragraphs.
BRIGHTBG_LIMIT := 1640
BRIGHTKP_LIMIT := 2600
BRIGHTKP_RESIDENT_LIMIT := 56

.PHONY: all host dos test demo screenshots package floppy deps clean

all: host dos

deps:
	@tools/install-deps

host: deps
	@cmake -S . -B $(BUILD)/host -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(BUILD)/host -j $(JOBS)

dos: deps
	@cmake -S . -B $(BUILD)/dos -DBRIGHTBG_DOS=ON >/dev/null
	@cmake --build $(BUILD)/dos -j $(JOBS)
	@cmake -E copy_if_different $(addprefix $(BUILD)/dos/BRIGHTBG.,COM map dis) \
	  $(addprefix $(BUILD)/dos/BRIGHTKP.,COM map dis) $(BUILD)/
	@tools/com-size $(BUILD)/BRIGHTBG.COM $(BUILD)/BRIGHTBG.map $(BRIGHTBG_LIMIT)
	@tools/com-size $(BUILD)/BRIGHTKP.COM $(BUILD)/BRIGHTKP.map $(BRIGHTKP_LIMIT) \
	  $(BRIGHTKP_RESIDENT_LIMIT)

test: all
	@ctest --test-dir $(BUILD)/host --output-on-failure -j $(JOBS)
	@tests/e2e/run
	@tests/demo/check_demo.py
	@tools/make-package >/dev/null
	@tests/package/check_package.py
	@tools/make-floppy >/dev/null
	@tests/floppy/check_floppy.py
	@tests/web/run

# MACHINE=cga|ega|tandy|hercules|vgaonly picks the emulated adapter; KEEPER=1 shows BRIGHTKP.COM.
demo: all
	@tools/demo.py $(if $(MACHINE),--machine $(MACHINE)) $(if $(KEEPER),--keeper)

# The README's pictures, from headless demo runs.
screenshots: all
	@tools/demo.py --headless --machine vgaonly --picture docs/vga.png >/dev/null
	@tools/demo.py --headless --machine cga --picture docs/cga.png >/dev/null

package: dos
	@tools/make-package

# A 1.44 MB floppy image with the program and its manual, for emulators and real PCs.
floppy: dos
	@tools/make-floppy

clean:
	rm -rf $(BUILD)

# The try-it page: build/web holds static files only, so any web server can publish it.
.PHONY: web serve
WEB_PORT ?= 8000

web: package floppy
	@tools/build-web

serve: web
	@echo "Serving $(BUILD)/web at http://localhost:$(WEB_PORT)/ (Ctrl-C stops it)"
	@python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(BUILD)/web
