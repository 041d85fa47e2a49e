# Control builds of BRIGHTBG.COM for the DOSBox-X tests, each with one source built differently:
# noguard.com without the pre-386 refusal, noswitch.com without the intensity switch.
set(CONTROL_DIR ${CMAKE_SOURCE_DIR}/build/dosboxx)
file(MAKE_DIRECTORY ${CONTROL_DIR})

# No pre-386 refusal: the startup built with SKIP_CPU_CHECK, which leaves the check out and
# everything else as it is.
configure_file(${CMAKE_SOURCE_DIR}/platform/dos/start.S ${CMAKE_BINARY_DIR}/noguard_start.S
  COPYONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/noguard_start.S PROPERTIES
  COMPILE_OPTIONS "-DSKIP_CPU_CHECK")
list(TRANSFORM DOS_SOURCES REPLACE "^platform/dos/start\\.S$" ${CMAKE_BINARY_DIR}/noguard_start.S
  OUTPUT_VARIABLE noguard_sources)
dos_com(noguard.elf ${CONTROL_DIR}/noguard.com ${noguard_sources})

# No switch: the program's switch is renamed away and an empty one stands in for it.
configure_file(${CMAKE_SOURCE_DIR}/display/intensity.cpp
  ${CMAKE_BINARY_DIR}/noswitch_intensity.cpp COPYONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/noswitch_intensity.cpp PROPERTIES
  COMPILE_OPTIONS "-Denable_bright_background=enable_bright_background_left_out")
list(TRANSFORM DOS_SOURCES REPLACE "^display/intensity\\.cpp$"
  ${CMAKE_BINARY_DIR}/noswitch_intensity.cpp OUTPUT_VARIABLE noswitch_sources)
dos_com(noswitch.elf ${CONTROL_DIR}/noswitch.com ${noswitch_sources}
  ${CMAKE_CURRENT_LIST_DIR}/noswitch.cpp)
