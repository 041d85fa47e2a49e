# shared_names.py, for the rig's Python and the tests': the PC_CONST headers' constants, and the
# objects the two programs' and the switch's sources define (their messages and exit statuses),
# compiled by the DOS build's compiler without optimisation, so that every one is there
# (tools/shared-names). It is written into this build's generated/ directory, where
# rig/shared.py reads it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(SHARED_NAMES_HEADERS
  ${CMAKE_SOURCE_DIR}/platform/pc.h
  ${CMAKE_SOURCE_DIR}/platform/exit_status.h
  ${CMAKE_SOURCE_DIR}/keeper/resident.h
  ${CMAKE_SOURCE_DIR}/rig/programs/dos_interface.h
  ${CMAKE_SOURCE_DIR}/rig/programs/hook_log.h
  ${CMAKE_SOURCE_DIR}/rig/bootdisk/disk.h)
# classify.cpp for the display combination codes of platform/detect/classify.hpp.
set(SHARED_NAMES_SOURCES
  keeper/keeper.cpp display/intensity.cpp run/main.cpp platform/detect/classify.cpp)
list(TRANSFORM SHARED_NAMES_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
add_library(shared_names_objects OBJECT ${sources})
target_include_directories(shared_names_objects PRIVATE ${CMAKE_SOURCE_DIR})
# Without link-time optimisation: plain objects, quicker to compile, with the same data.
target_compile_options(shared_names_objects PRIVATE -O0 -fno-lto)
add_dependencies(shared_names_objects asm_offsets)
set(SHARED_NAMES ${CMAKE_BINARY_DIR}/generated/shared_names.py)
set(object_pairs)
foreach(source ${SHARED_NAMES_SOURCES})
  # The object of each source, in the order of the library's sources.
  list(APPEND object_pairs
    "${source}=$<FILTER:$<TARGET_OBJECTS:shared_names_objects>,INCLUDE,/${source}\\${CMAKE_CXX_OUTPUT_EXTENSION}$>")
endforeach()
add_custom_command(OUTPUT ${SHARED_NAMES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_SOURCE_DIR}/tools/shared-names ${SHARED_NAMES}
          --compiler ${CMAKE_CXX_COMPILER} --headers ${SHARED_NAMES_HEADERS}
          --objects ${object_pairs}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/shared-names ${SHARED_NAMES_HEADERS}
          $<TARGET_OBJECTS:shared_names_objects>
  VERBATIM COMMAND_EXPAND_LISTS)
add_custom_target(shared_names ALL DEPENDS ${SHARED_NAMES})
add_dependencies(shared_names shared_names_objects)
