# KEEPCHK.COM, the keeper's emulator check (the keeper's control builds are in controls.cmake),
# over the rig's DOS helpers. It includes start_state.h (through dos_test.hpp), so it is
# generated before it compiles, and reads the PSP and the BIOS data area at fixed small
# addresses, which gcc takes for null-pointer accesses unless it is told that no page is
# reserved at 0.
dos_com(keepchk.elf ${CMAKE_BINARY_DIR}/KEEPCHK.COM tests/e2e/programs/keeper_check_start.S
  rig/programs/dos_exec.S tests/e2e/programs/keeper_check.cpp
  tests/e2e/programs/keeper_check_records.cpp tests/e2e/programs/keeper_check_dos.cpp)
add_dependencies(keepchk.elf start_state_header)
target_compile_options(keepchk.elf PRIVATE $<$<COMPILE_LANGUAGE:CXX>:--param=min-pagesize=0>)
