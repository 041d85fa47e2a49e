# BRIGHTBG.COM: the program over platform/dos/, linked at 100h and stripped to a flat image,
# with its map file and a disassembly beside it.
enable_language(ASM)
add_compile_options(-Wall -Wextra -Werror)

set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/platform/dos/com.ld)
set(COM_DIR ${CMAKE_SOURCE_DIR}/build)
set(CMAKE_CXX_LINK_EXECUTABLE
    "ld -m elf_i386 -T ${DOS_LINKER_SCRIPT} --gc-sections --fatal-warnings --no-warn-rwx-segments -Map=<TARGET>.map <OBJECTS> -o <TARGET>")

set(DOS_SOURCES
  platform/dos/start.S
  ${PROGRAM_SOURCES}
  platform/dos/layout.cpp
  platform/dos/console.S
  platform/dos/stdout.S
  platform/dos/hardware.S
  platform/dos/probes.S)

# Links the sources given after TARGET and COM into an ELF file TARGET and the flat image COM.
function(dos_com target com)
  add_executable(${target} ${ARGN})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${DOS_LINKER_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND objcopy -O binary $<TARGET_FILE:${target}> ${com}
    VERBATIM)
endfunction()

dos_com(brightbg.elf ${COM_DIR}/BRIGHTBG.COM ${DOS_SOURCES})
add_custom_command(TARGET brightbg.elf POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:brightbg.elf>.map ${COM_DIR}/BRIGHTBG.map
  COMMAND objdump -D -b binary -mi386 -Mi8086 --adjust-vma=0x100 ${COM_DIR}/BRIGHTBG.COM
          > ${COM_DIR}/BRIGHTBG.dis
  VERBATIM)

# DOS programs of the emulator tests, built with the same toolchain into this build's binary
# directory.
include(${CMAKE_SOURCE_DIR}/tests/e2e/harness.cmake)
include(${CMAKE_SOURCE_DIR}/tests/e2e/controls.cmake)
