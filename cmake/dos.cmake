# BRIGHTBG.COM: the program over platform/dos/, linked at 100h and stripped to a flat image,
# with its map file and a disassembly beside it.
enable_language(ASM)
add_compile_options(-Wall -Wextra -Werror)

set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/platform/dos/com.ld)
set(COM_DIR ${CMAKE_SOURCE_DIR}/build)
set(CMAKE_CXX_LINK_EXECUTABLE
    "ld -m elf_i386 -T ${DOS_LINKER_SCRIPT} --gc-sections --fatal-warnings --no-warn-rwx-segments -Map=${COM_DIR}/BRIGHTBG.map <OBJECTS> -o <TARGET>")

add_executable(brightbg.elf
  platform/dos/start.S
  ${PROGRAM_SOURCES}
  platform/dos/layout.cpp
  platform/dos/console.S
  platform/dos/stdout.S
  platform/dos/hardware.S
  platform/dos/probes.S)
target_include_directories(brightbg.elf PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(brightbg.elf PROPERTIES LINK_DEPENDS ${DOS_LINKER_SCRIPT})

add_custom_command(TARGET brightbg.elf POST_BUILD
  COMMAND objcopy -O binary $<TARGET_FILE:brightbg.elf> ${COM_DIR}/BRIGHTBG.COM
  COMMAND objdump -D -b binary -mi386 -Mi8086 --adjust-vma=0x100 ${COM_DIR}/BRIGHTBG.COM
          > ${COM_DIR}/BRIGHTBG.dis
  VERBATIM)

# DOS programs of the emulator tests, built with the same toolchain.
include(${CMAKE_SOURCE_DIR}/tests/e2e/harness.cmake OPTIONAL)
