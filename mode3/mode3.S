/* MODE3.COM: sets the 80x25 colour text mode through the video BIOS and ends. The mode set
   clears the screen and brings blinking back, as DOS's MODE CO80 does; it lets a DOSBox user,
   whose DOS has no MODE command, see BRIGHTKP switch again after a mode set. Assembly, as the
   whole program is three instructions: C++ would bring the startup's processor and memory
   checks, which a mode set does not need. */
#include "platform/pc.h"

        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        movw    $(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80), %ax
        int     $VIDEO_INTERRUPT
        ret                     /* to the INT 20h at PSP:0000h that DOS pushed the way to */
