# bootdisk.bin, the boot-disk loader that stands in for DOS on QEMU and Bochs: objects from the
# DOS toolchain, linked by GNU ld into one flat image of segment 0 (loader.ld) beside the other
# test programs in the DOS build's directory.
add_library(bootdisk_objects OBJECT rig/bootdisk/loader_start.S rig/bootdisk/loader.cpp
  rig/bootdisk/dos.cpp rig/bootdisk/memory.cpp)
target_include_directories(bootdisk_objects PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(bootdisk_objects start_state_header)

set(BOOTDISK_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/rig/bootdisk/loader.ld)
set(BOOTDISK_ELF ${CMAKE_BINARY_DIR}/bootdisk.elf)
set(BOOTDISK_BIN ${CMAKE_BINARY_DIR}/bootdisk.bin)
add_custom_command(OUTPUT ${BOOTDISK_BIN}
  COMMAND ld -m elf_i386 -T ${BOOTDISK_LINKER_SCRIPT} --gc-sections --fatal-warnings
          --no-warn-rwx-segments -Map=${BOOTDISK_ELF}.map $<TARGET_OBJECTS:bootdisk_objects>
          -o ${BOOTDISK_ELF}
  COMMAND objcopy -O binary ${BOOTDISK_ELF} ${BOOTDISK_BIN}
  DEPENDS bootdisk_objects $<TARGET_OBJECTS:bootdisk_objects> ${BOOTDISK_LINKER_SCRIPT}
  COMMAND_EXPAND_LISTS
  VERBATIM)
add_custom_target(bootdisk ALL DEPENDS ${BOOTDISK_BIN})
