# Cross build for DOS: the machine's g++ emitting freestanding 16-bit real-mode code (an 80386
# instruction set with operand-size prefixes), linked by GNU ld into a flat .COM image.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(DOS_FLAGS "-m16 -march=i386 -ffreestanding -fno-pie -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections -fdata-sections \
-fno-threadsafe-statics -Oz --param=min-pagesize=0 \
-mregparm=3 -mpreferred-stack-boundary=2 \
-fomit-frame-pointer -fno-tree-ch -malign-data=abi")
set(CMAKE_CXX_FLAGS_INIT "${DOS_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16 -I${CMAKE_CURRENT_LIST_DIR}/..")
