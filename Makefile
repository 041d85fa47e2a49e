# make: build BRIGHTBG.COM, BRIGHTKP.COM, the rig's and the tests' DOS programs and the host
# tests; make test: every test; make demo: build both programs and what the emulation rig runs
# them with, and run one in an emulated PC. Each command builds what it needs and nothing more,
# from a fresh clone as well as from a built tree (the fresh suite of make test proves it).
# Each CMake build keeps its artefacts in its own directory under build/; make copies the
# program, its map and its disassembly from build/dos/ to build/.
BUILD := build
JOBS := $(shell nproc)
MAKEFLAGS += --no-print-directory

# Size limits, set from the measure: BRIGHTBG.COM's is the README's promise, and a regression
# shows here long before it outgrows one 2 KB allocation unit, or the keeper's resident part its
# paragraphs.
BRIGHTBG_LIMIT := 1600
BRIGHTKP_LIMIT := 4000
BRIGHTKP_RESIDENT_LIMIT := 32

.PHONY: all host dos programs test demo screenshots package floppy deps clean

all: host dos

deps:
	@tools/install-deps

host: deps
	@cmake -S . -B $(BUILD)/host -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(BUILD)/host -j $(JOBS)

# The DOS build; DOS_TARGETS names what of it to build (default: everything, the rig's and the
# tests' programs included).
DOS_TARGETS :=
dos: deps
	@cmake -S . -B $(BUILD)/dos -DBRIGHTBG_DOS=ON >/dev/null
	@cmake --build $(BUILD)/dos -j $(JOBS) $(if $(DOS_TARGETS),--target $(DOS_TARGETS))
	@cmake -E copy_if_different $(addprefix $(BUILD)/dos/BRIGHTBG.,COM map dis) $(BUILD)/
	@tools/com-size $(BUILD)/BRIGHTBG.COM $(BUILD)/BRIGHTBG.map $(BRIGHTBG_LIMIT)
	@if [ -f $(BUILD)/dos/BRIGHTKP.COM ]; then \
	  cmake -E copy_if_different $(addprefix $(BUILD)/dos/BRIGHTKP.,COM map dis) $(BUILD)/ && \
	  tools/com-size $(BUILD)/BRIGHTKP.COM $(BUILD)/BRIGHTKP.map $(BRIGHTKP_LIMIT) \
	    $(BRIGHTKP_RESIDENT_LIMIT); fi
	@if [ -f $(BUILD)/dos/MODE3.COM ]; then cmake -E copy_if_different $(BUILD)/dos/MODE3.COM $(BUILD)/; fi

# The release programs alone, for the package and the floppy.
programs:
	@$(MAKE) dos DOS_TARGETS="brightbg.elf brightkp.elf mode3.elf"

# Builds what the tests need, runs every suite, and ends with one line: "N passed, N failed".
test: deps
	@tests/run

# MACHINE=vga|svga|ega|ega200|cga|tandy|pcjr|mcga|hercules|mda picks the emulated adapter. The
# demo builds both programs, BRIGHTBG.COM and BRIGHTKP.COM, and what the rig runs them with: the
# harness, the build without BRIGHTBG's switch (KEEPER=1 shows BRIGHTKP.COM) and the names the
# rig's Python takes from the sources. The build's output goes to DEMO_LOG, as make test's goes
# to build/test-logs/build.log: the terminal shows what is being done, the sizes, and the whole
# log only when the build fails.
DEMO_BUILD = $(MAKE) dos DOS_TARGETS="brightbg.elf brightkp.elf mode3.elf harness.elf \
  noswitch.elf shared_names"
DEMO_LOG := $(BUILD)/demo/build.log
demo: deps
	@mkdir -p $(dir $(DEMO_LOG))
	@echo "building BRIGHTBG.COM, BRIGHTKP.COM, MODE3.COM and the rig's DOS programs the demo" \
	  "runs them with (the build's output: $(DEMO_LOG))"
	@if $(DEMO_BUILD) >$(DEMO_LOG) 2>&1; then grep -E '^BRIGHT(BG|KP)\.COM:' $(DEMO_LOG); \
	  else cat $(DEMO_LOG); echo "the build failed; its output is above and in $(DEMO_LOG)"; \
	  exit 1; fi
	@tools/demo.py $(if $(MACHINE),--machine $(MACHINE)) $(if $(KEEPER),--keeper)

# Every picture in docs/, from the current build: headless demo runs and the try-it page after
# a run (tools/screenshots; tests/docs/check_docs.py fails when a committed one is stale).
screenshots: web
	@$(DEMO_BUILD)
	@tools/screenshots

package: programs
	@tools/make-package

# A 1.44 MB floppy image with both programs and their manuals, for emulators and real PCs.
floppy: programs
	@tools/make-floppy

clean:
	rm -rf $(BUILD)

# The try-it page: build/web holds static files only, so any web server can publish it.
.PHONY: web serve
WEB_PORT ?= 8000

# The page's keeper trial runs the build of BRIGHTBG without its own switch (the rig's noswitch).
web: package floppy
	@$(MAKE) dos DOS_TARGETS="noswitch.elf" >/dev/null
	@tools/build-web

serve: web
	@tools/serve-web $(WEB_PORT)
