# The rig's DOS programs, linked by dos_com() like BRIGHTBG.COM and written into this build's
# binary directory: HARNESS.COM, which runs a program from a start state and reports on it, and
# noswitch.com, BRIGHTBG without its intensity switch, which the keeper's demonstration runs.
dos_com(harness.elf ${CMAKE_BINARY_DIR}/HARNESS.COM rig/programs/harness_start.S
  rig/programs/dos_exec.S rig/programs/harness.cpp)
# The harness includes start_state.h (through dos_test.hpp), so it is generated before it
# compiles. It reads the PSP and the BIOS data area at fixed small addresses, which gcc takes for
# null-pointer accesses unless it is told that no page is reserved at 0.
add_dependencies(harness.elf start_state_header)
target_compile_options(harness.elf PRIVATE $<$<COMPILE_LANGUAGE:CXX>:--param=min-pagesize=0>)

# No switch: the program's switch is renamed away and an empty one stands in for it. The renamed
# copy is a source of its own, so that the real build's intensity.cpp keeps its name.
configure_file(${CMAKE_SOURCE_DIR}/display/intensity.cpp
  ${CMAKE_BINARY_DIR}/noswitch_intensity.cpp COPYONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/noswitch_intensity.cpp PROPERTIES
  COMPILE_OPTIONS "-Denable_bright_background=enable_bright_background_left_out")
list(TRANSFORM DOS_SOURCES REPLACE "^display/intensity\\.cpp$"
  ${CMAKE_BINARY_DIR}/noswitch_intensity.cpp OUTPUT_VARIABLE noswitch_sources)
dos_com(noswitch.elf ${CMAKE_BINARY_DIR}/noswitch.com ${noswitch_sources}
  ${CMAKE_CURRENT_LIST_DIR}/noswitch.cpp)
