/* The int 10h hook's log, for the start files of the DOS test programs (dos_test.inc) and their
   C++ (dos_test.hpp) alike: AX and BX of each call, one word each. */
#ifndef RIG_PROGRAMS_HOOK_LOG_H
#define RIG_PROGRAMS_HOOK_LOG_H

#include "platform/pc.h"

PC_CONST(uint16_t, HOOK_LOG_MAX, 256)   /* calls recorded per run; later ones are only counted */
PC_CONST(uint16_t, HOOK_ENTRY_BYTES, 4) /* AX, then BX */

#endif
