// The C++ side of the DOS startup: run the program, then end the process with its status.
#include "platform/platform.hpp"

extern "C" [[noreturn]] void dos_start() { terminate(brightbg_main()); }
