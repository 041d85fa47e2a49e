# HARNESS.COM, the emulator tests' DOS program, linked by dos_com() like BRIGHTBG.COM and written
# into this build's binary directory.
dos_com(harness.elf ${CMAKE_BINARY_DIR}/HARNESS.COM tests/e2e/harness_start.S tests/e2e/harness.cpp)
# KEEPCHK.COM, the keeper's emulator check (the control build kpnohook.com is in cmake/dos.cmake).
dos_com(keepchk.elf ${CMAKE_BINARY_DIR}/KEEPCHK.COM tests/e2e/keeper_check_start.S
  tests/e2e/keeper_check.cpp)
