# Cross build for DOS: the machine's g++ emitting freestanding 16-bit real-mode code (an 80386
# instruction set with operand-size prefixes), linked into a flat .COM image. The code
# generation flags are in cmake/dos.cmake, where a change to them takes effect at the next build
# (flags set here would be cached by the first configure and silently kept).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
