# start_state.h, the emulator cases' start state as a C++ struct, generated from the one schema
# (rig/start_state.py) into this build's generated/ directory; targets that include it
# depend on start_state_header.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(START_STATE_DIR ${CMAKE_BINARY_DIR}/generated)
set(START_STATE_HEADER ${START_STATE_DIR}/start_state.h)
add_custom_command(OUTPUT ${START_STATE_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${START_STATE_DIR}
  COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_SOURCE_DIR}/rig/start_state.py ${START_STATE_HEADER}
  DEPENDS ${CMAKE_SOURCE_DIR}/rig/start_state.py
  VERBATIM)
add_custom_target(start_state_header DEPENDS ${START_STATE_HEADER})
