# HARNESS.COM, the emulator tests' DOS program: objects from the DOS toolchain, linked by GNU ld
# at 100h like BRIGHTBG.COM, with its own linker script and link step so that BRIGHTBG's stay as
# they are.
add_library(harness_objects OBJECT tests/e2e/harness_start.S tests/e2e/harness.cpp)
target_include_directories(harness_objects PRIVATE ${CMAKE_SOURCE_DIR})

set(HARNESS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/tests/e2e/harness.ld)
set(HARNESS_ELF ${CMAKE_BINARY_DIR}/harness.elf)
set(HARNESS_COM ${CMAKE_SOURCE_DIR}/build/HARNESS.COM)
add_custom_command(OUTPUT ${HARNESS_COM}
  COMMAND ld -m elf_i386 -T ${HARNESS_LINKER_SCRIPT} --gc-sections --fatal-warnings
          --no-warn-rwx-segments $<TARGET_OBJECTS:harness_objects> -o ${HARNESS_ELF}
  COMMAND objcopy -O binary ${HARNESS_ELF} ${HARNESS_COM}
  DEPENDS harness_objects $<TARGET_OBJECTS:harness_objects> ${HARNESS_LINKER_SCRIPT}
  COMMAND_EXPAND_LISTS
  VERBATIM)
add_custom_target(harness ALL DEPENDS ${HARNESS_COM})
