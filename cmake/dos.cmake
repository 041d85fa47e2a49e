# BRIGHTBG.COM: the program over platform/dos/, linked at 100h and stripped to a flat image,
# with its map file and a disassembly beside it, all three in the build's binary directory.
enable_language(ASM)
add_compile_options(-Wall -Wextra -Werror)
# compile_commands.json, from which tools/lint runs clang-tidy over the DOS-only C++.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Code generation for the C++ side, also handed to the link, where link-time optimisation
# compiles the whole program again. Each flag is kept for what it does to the program, below; a
# flag that changes no byte of the program is not kept for size. tools/flag-bytes prints what
# each one is worth: it builds BRIGHTBG.COM without each flag in turn, in build/flags/, and
# prints the bytes the program is smaller with it (tools/flag-bytes [FLAG...]).
#
# The target flags say what code the program is:
#   -m16 -ffreestanding    16-bit code without a hosted library (the build fails without them)
#   -march=i386            for the 80386 the startup checks for, whose instructions are shorter
#   -fno-pie               at the fixed addresses of a .COM, with no address computed at run time
#   -fno-exceptions        DOS has no unwinder
#   -mregparm=3            arguments in registers, as the assembly routines take them
#                          (abi.inc); without it the program is wrong
#   -flto                  the whole program optimised at once, across its source files
#   -ffat-lto-objects      ordinary code kept in the objects too, so that the boot-disk loader
#                          can be linked by plain ld (no byte of BRIGHTBG.COM)
set(DOS_TARGET_FLAGS
  -m16 -ffreestanding -march=i386 -fno-pie -fno-exceptions -mregparm=3 -flto -ffat-lto-objects)
# The size flags, each kept because BRIGHTBG.COM is smaller with it:
#   -Oz                                optimised for size, against gcc's default of none
#   -mpreferred-stack-boundary=2       no realigning of the stack to 16 bytes
#   -fomit-frame-pointer               no frame pointer
#   -malign-data=abi                   no padding of arrays to wider alignment
#   -fno-expensive-optimizations       without gcc's costlier passes, which grow this code
#   -freorder-blocks-algorithm=simple  the simple block layout, which duplicates no code
#   -fno-ssa-phiopt                    no branches folded into straight-line code by phiopt
#   -fno-if-conversion                 no branches turned into flag arithmetic
set(DOS_SIZE_FLAGS
  -Oz -mpreferred-stack-boundary=2 -fomit-frame-pointer -malign-data=abi
  -fno-expensive-optimizations -freorder-blocks-algorithm=simple -fno-ssa-phiopt
  -fno-if-conversion)
# tools/flag-bytes measures a build without one of the flags.
set(DOS_FLAG_LEFT_OUT "" CACHE STRING "A flag the build leaves out, for measuring it")
list(REMOVE_ITEM DOS_TARGET_FLAGS ${DOS_FLAG_LEFT_OUT})
list(REMOVE_ITEM DOS_SIZE_FLAGS ${DOS_FLAG_LEFT_OUT})
set(DOS_CXX_FLAGS ${DOS_TARGET_FLAGS} ${DOS_SIZE_FLAGS})
file(WRITE ${CMAKE_BINARY_DIR}/dos_flags.txt "${DOS_TARGET_FLAGS}\n${DOS_SIZE_FLAGS}\n")
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${DOS_CXX_FLAGS}>"
                    "$<$<COMPILE_LANGUAGE:ASM>:-m16;-I${CMAKE_SOURCE_DIR}>")
string(REPLACE ";" " " DOS_LINK_FLAGS "${DOS_CXX_FLAGS}")

set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/platform/dos/com.ld)
set(COM_DIR ${CMAKE_BINARY_DIR})
# Linked through the compiler driver, so that link-time optimisation sees the whole program.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> ${DOS_LINK_FLAGS} -nostdlib -nostartfiles -static -Wl,-m,elf_i386 <LINK_FLAGS> -Wl,--gc-sections -Wl,--fatal-warnings -Wl,--no-warn-rwx-segments -Wl,--build-id=none -Wl,-Map=<TARGET>.map <OBJECTS> -o <TARGET>")

set(DOS_ASM_SOURCES
  platform/dos/start.S
  platform/dos/console.S
  platform/dos/stdout.S
  platform/dos/hardware.S
  platform/dos/probes.S)
set(DOS_SOURCES ${DOS_ASM_SOURCES} ${PROGRAM_SOURCES})

# The offsets at which the assembly routines address the C++ structures, generated from them:
# each asm_offsets.cpp compiled to assembly, and the offsets it leaves there gathered into one
# header.
set(ASM_OFFSETS_DIR ${CMAKE_BINARY_DIR}/generated)
set(ASM_OFFSETS ${ASM_OFFSETS_DIR}/asm_offsets.h)
set(ASM_OFFSETS_SOURCES platform/dos/asm_offsets.cpp keeper/asm_offsets.cpp)
set(asm_offsets_outputs)
foreach(source ${ASM_OFFSETS_SOURCES})
  string(REPLACE "/" "_" output ${source})
  set(output ${ASM_OFFSETS_DIR}/${output}.s)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ASM_OFFSETS_DIR}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -m16 -ffreestanding -S -I${CMAKE_SOURCE_DIR}
            -MD -MF ${output}.d ${CMAKE_SOURCE_DIR}/${source} -o ${output}
    DEPENDS ${source}
    DEPFILE ${output}.d
    VERBATIM)
  list(APPEND asm_offsets_outputs ${output})
endforeach()
add_custom_command(OUTPUT ${ASM_OFFSETS}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/asm-offsets ${ASM_OFFSETS} ${asm_offsets_outputs}
  DEPENDS ${asm_offsets_outputs} tools/asm-offsets
  VERBATIM)
add_custom_target(asm_offsets DEPENDS ${ASM_OFFSETS})
include_directories(${ASM_OFFSETS_DIR})

# Links SOURCES into an ELF file TARGET and the flat image COM, laid out by LINKER_SCRIPT
# (default DOS_LINKER_SCRIPT). With LISTING, the link map and a disassembly of the image go
# beside COM too, under its name with .map and .dis.
#   dos_com(TARGET COM [LINKER_SCRIPT script] [LISTING] SOURCES...)
function(dos_com target com)
  cmake_parse_arguments(PARSE_ARGV 2 com "LISTING" "LINKER_SCRIPT" "")
  if(NOT com_LINKER_SCRIPT)
    set(com_LINKER_SCRIPT ${DOS_LINKER_SCRIPT})
  endif()
  add_executable(${target} ${com_UNPARSED_ARGUMENTS})
  add_dependencies(${target} asm_offsets)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(${target} PRIVATE -Wl,-T,${com_LINKER_SCRIPT})
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${com_LINKER_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND objcopy -O binary $<TARGET_FILE:${target}> ${com}
    VERBATIM)
  if(com_LISTING)
    get_filename_component(dir ${com} DIRECTORY)
    get_filename_component(name ${com} NAME_WLE)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}>.map ${dir}/${name}.map
      COMMAND objdump -D -b binary -mi386 -Mi8086 --adjust-vma=0x100 ${com} > ${dir}/${name}.dis
      VERBATIM)
  endif()
endfunction()

dos_com(brightbg.elf ${COM_DIR}/BRIGHTBG.COM LISTING ${DOS_SOURCES})

# BRIGHTKP.COM, the resident keeper: BRIGHTBG's startup, standard output, detection and switch,
# under keeper/'s run and resident hooks, in its own layout (keeper/keeper.ld).
set(keeper_shared_sources ${PROGRAM_SOURCES})
list(FILTER keeper_shared_sources EXCLUDE REGEX "^run/")
set(KEEPER_SOURCES ${DOS_ASM_SOURCES} ${keeper_shared_sources}
  keeper/resident.S keeper/dos.S keeper/keeper.cpp keeper/triggers.cpp)

# Links the keeper's sources into TARGET and the image COM, with its map and disassembly beside
# it, compiled with the extra DEFINITIONS, linked with the extra LINK_OPTIONS, and with the
# source REPLACE names (a control's copy) in place of one of its own; then checks the resident
# part (keeper/check_resident.py), so that the build fails on a resident part that reaches
# outside itself.
function(keeper_com target com)
  cmake_parse_arguments(PARSE_ARGV 2 keeper "" "" "DEFINITIONS;LINK_OPTIONS;REPLACE")
  set(sources ${KEEPER_SOURCES})
  if(keeper_REPLACE)
    list(GET keeper_REPLACE 0 replaced)
    list(GET keeper_REPLACE 1 replacement)
    list(TRANSFORM sources REPLACE "^${replaced}$" ${replacement})
  endif()
  dos_com(${target} ${com} LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/keeper/keeper.ld LISTING
    ${sources})
  target_compile_definitions(${target} PRIVATE ${keeper_DEFINITIONS}
    PROGRAM_NAME="BRIGHTKP" PROGRAM_ENTRY=brightkp_main)
  # keeper/keeper.ld picks the resident routines and their data by their sections: each
  # function and each object in a section of its own, in the compile and in the link's LTO code
  # generation.
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:-ffunction-sections;-fdata-sections>")
  # The relocations are kept in the ELF, so that the check of the resident part sees every
  # reference it makes. The resident part runs over the entry jump that starts the image
  # (keeper/keeper.ld).
  target_link_options(${target} PRIVATE -ffunction-sections -fdata-sections
    -Wl,--emit-relocs -Wl,--no-check-sections ${keeper_LINK_OPTIONS})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND python3 ${CMAKE_SOURCE_DIR}/keeper/check_resident.py $<TARGET_FILE:${target}>
      $<TARGET_FILE:${target}>.map --quiet
    VERBATIM)
endfunction()

# A build of the keeper for the emulator tests' controls: NAME.com and NAME.map in the build's
# binary directory, from the keeper's sources with the extra DEFINITIONS
# (KEEPER_TRIGGERS_LEFT_OUT: keeper/triggers.cpp), LINK_OPTIONS and REPLACE (a source and the
# control's copy of it).
#   keeper_variant(NAME [DEFINITIONS d...] [LINK_OPTIONS o...] [REPLACE source copy])
function(keeper_variant name)
  keeper_com(${name}.elf ${CMAKE_BINARY_DIR}/${name}.com ${ARGN})
endfunction()

keeper_com(brightkp.elf ${COM_DIR}/BRIGHTKP.COM)

# MODE3.COM, the plain text mode set that travels with the programs; assembly only, so its link
# is told the language whose link rule the DOS build sets.
dos_com(mode3.elf ${COM_DIR}/MODE3.COM LISTING mode3/mode3.S)
set_target_properties(mode3.elf PROPERTIES LINKER_LANGUAGE CXX)

# The emulation rig's DOS programs and names, which the demo runs with and the tests share, and
# the tests' own DOS programs, all built with the same toolchain into this build's binary
# directory.
include(${CMAKE_SOURCE_DIR}/rig/start_state.cmake)
include(${CMAKE_SOURCE_DIR}/rig/shared_names.cmake)
include(${CMAKE_SOURCE_DIR}/rig/programs/programs.cmake)
include(${CMAKE_SOURCE_DIR}/rig/bootdisk/bootdisk.cmake)
include(${CMAKE_SOURCE_DIR}/tests/e2e/programs/keeper_check.cmake)
include(${CMAKE_SOURCE_DIR}/tests/e2e/programs/controls.cmake)
