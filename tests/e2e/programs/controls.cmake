# Control builds for the emulator tests, written into this build's binary directory:
# noguard.com without the pre-386 refusal, and the keeper's at the end. (noswitch.com, without
# the intensity switch, is the rig's: rig/programs/programs.cmake.)

# No pre-386 refusal: the startup's processor check is assembled out. Should the startup ever
# need it past the check, the control's run on a 386 shows it.
dos_com(noguard.elf ${CMAKE_BINARY_DIR}/noguard.com ${DOS_SOURCES})
target_compile_definitions(noguard.elf PRIVATE SKIP_CPU_CHECK)

# Keeper builds (keeper_variant(), cmake/dos.cmake), each without one thing a keeper case checks:
#   kpnohook   the int 10h hook installed but idle
#   kpnomode   no switch after a mode set (AH=00h)
#   kpnovesa   no switch after a VESA mode set (AX=4F02h)
#   kpnofont   no switch after a text font load (AH=11h)
#   kpstk192   the hook's own stack at 192 bytes, all of it for the switch and the interrupts
#              that land on it, as it was before its size was measured
keeper_variant(kpnohook DEFINITIONS KEEPER_NEVER_ACTS)
keeper_variant(kpnomode DEFINITIONS KEEPER_SKIP_MODE_SET)
keeper_variant(kpnovesa DEFINITIONS KEEPER_SKIP_VESA)
keeper_variant(kpnofont DEFINITIONS KEEPER_SKIP_FONT)
keeper_variant(kpstk192 LINK_OPTIONS -Wl,--defsym=KEEPER_STACK_OVERRIDE=192)
