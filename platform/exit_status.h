/* The exit statuses of BRIGHTBG and BRIGHTKP (AL of DOS_EXIT and DOS_KEEP), one table for both
   programs, so that a batch file's IF ERRORLEVEL reads each value one way after either. A row
   is a status: its name, its value, and the programs that end with it. A new status is one row;
   a C++ build stops where two rows share a value (a redefinition of exit_status_taken<N>). */
#ifndef PLATFORM_EXIT_STATUS_H
#define PLATFORM_EXIT_STATUS_H

#include "platform/pc.h"

/* The programs that end with a status: one of these, or both. */
PC_CONST(uint8_t, ENDS_BRIGHTBG, 1)
PC_CONST(uint8_t, ENDS_BRIGHTKP, 2)
PC_CONST(uint8_t, ENDS_BOTH, ENDS_BRIGHTBG | ENDS_BRIGHTKP)

/* EXIT_STATUS(name, value, programs): the status NAME = VALUE, as PC_CONST gives it; in C++
   also NAME_PROGRAMS = PROGRAMS, and the one specialisation of exit_status_taken for VALUE. */
#ifdef __ASSEMBLER__
#define EXIT_STATUS(name, value, programs) name = value
#else
template <int value>
struct exit_status_taken;
#define EXIT_STATUS(name, value, programs)      \
  constexpr uint8_t name = value;               \
  constexpr uint8_t name##_PROGRAMS = programs; \
  template <>                                   \
  struct exit_status_taken<value> {};
#endif

EXIT_STATUS(EXIT_INSTALLED, 0, ENDS_BOTH)            /* BRIGHTKP resident; BRIGHTBG's full run */
EXIT_STATUS(EXIT_NEEDS_386, 1, ENDS_BOTH)            /* a processor older than an 80386 */
EXIT_STATUS(EXIT_NO_MEMORY, 2, ENDS_BOTH)            /* a memory block too small for the program */
EXIT_STATUS(EXIT_NOT_TEXT_MODE, 3, ENDS_BRIGHTBG)    /* a graphics mode (BRIGHTKP installs in it) */
EXIT_STATUS(EXIT_ALREADY_RESIDENT, 4, ENDS_BRIGHTKP) /* a copy answers on the multiplex interrupt */
EXIT_STATUS(EXIT_UNINSTALLED, 5, ENDS_BRIGHTKP)      /* /U: the copy is gone, both vectors back */
EXIT_STATUS(EXIT_HOOKED_SINCE, 6, ENDS_BRIGHTKP)     /* /U refused: a vector was hooked since */
EXIT_STATUS(EXIT_NOT_RESIDENT, 7, ENDS_BRIGHTKP)     /* /U with no copy resident */
EXIT_STATUS(EXIT_NO_ADAPTER, 8, ENDS_BOTH)           /* no graphics adapter: ADAPTER_NONE */
EXIT_STATUS(EXIT_NOT_SWITCHED, 9, ENDS_BRIGHTKP)     /* an adapter BRIGHTBG does not switch */
EXIT_STATUS(EXIT_USAGE, 10, ENDS_BRIGHTKP)           /* /? */
EXIT_STATUS(EXIT_UNKNOWN_ARGUMENT, 11, ENDS_BRIGHTKP) /* the usage, for an unknown argument */
EXIT_STATUS(EXIT_NO_MULTIPLEX, 12, ENDS_BRIGHTKP)     /* all 256 multiplex numbers are taken */
EXIT_STATUS(EXIT_STATUS_ACTIVE, 13, ENDS_BRIGHTKP)    /* /S: a copy is resident and switching */
EXIT_STATUS(EXIT_STATUS_SUSPENDED, 14, ENDS_BRIGHTKP) /* /S: a copy is resident, suspended by /B */
EXIT_STATUS(EXIT_SUSPENDED, 15, ENDS_BRIGHTKP)        /* /B: blinking now, the copy stays idle */
EXIT_STATUS(EXIT_RESUMED, 16, ENDS_BRIGHTKP)        /* no argument: the suspended copy is active */
EXIT_STATUS(EXIT_UNINSTALL_BUSY, 17, ENDS_BRIGHTKP) /* /U refused: a call is inside the keeper */
EXIT_STATUS(EXIT_OTHER_VERSION, 18, ENDS_BRIGHTKP)  /* /B, /S or resuming: another version */

#endif
