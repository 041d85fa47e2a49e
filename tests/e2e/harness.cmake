# HARNESS.COM, the emulator tests' DOS program, linked by dos_com() like BRIGHTBG.COM and written
# into this build's binary directory.
dos_com(harness.elf ${CMAKE_BINARY_DIR}/HARNESS.COM tests/e2e/harness_start.S tests/e2e/harness.cpp)
add_dependencies(harness.elf start_state_header)
