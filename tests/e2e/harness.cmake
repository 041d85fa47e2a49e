# HARNESS.COM, the emulator tests' DOS program, linked by dos_com() like BRIGHTBG.COM and written
# into this build's binary directory.
dos_com(harness.elf ${CMAKE_BINARY_DIR}/HARNESS.COM tests/e2e/harness_start.S tests/e2e/harness.cpp)
add_dependencies(harness.elf start_state_header)
# The harness reads the PSP and the BIOS data area at fixed small addresses, which gcc takes
# for null-pointer accesses unless it is told that no page is reserved at 0.
target_compile_options(harness.elf PRIVATE $<$<COMPILE_LANGUAGE:CXX>:--param=min-pagesize=0>)
