# HARNESS.COM, the emulator tests' DOS program, linked by dos_com() like BRIGHTBG.COM and written
# into this build's binary directory.
dos_com(harness.elf ${CMAKE_BINARY_DIR}/HARNESS.COM tests/e2e/programs/harness_start.S tests/e2e/programs/dos_exec.S
  tests/e2e/programs/harness.cpp)
# KEEPCHK.COM, the keeper's emulator check (the keeper's control builds are in controls.cmake).
dos_com(keepchk.elf ${CMAKE_BINARY_DIR}/KEEPCHK.COM tests/e2e/programs/keeper_check_start.S
  tests/e2e/programs/dos_exec.S tests/e2e/programs/keeper_check.cpp
  tests/e2e/programs/keeper_check_records.cpp tests/e2e/programs/keeper_check_dos.cpp)
# Both include start_state.h (through dos_test.hpp), so it is generated before either compiles.
# Both read the PSP and the BIOS data area at fixed small addresses, which gcc takes for
# null-pointer accesses unless it is told that no page is reserved at 0.
foreach(checker harness.elf keepchk.elf)
  add_dependencies(${checker} start_state_header)
  target_compile_options(${checker} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:--param=min-pagesize=0>)
endforeach()
