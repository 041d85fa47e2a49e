# Control builds for the emulator tests, written into this build's binary directory:
# noguard.com without the pre-386 refusal, and the keeper's at the end. (noswitch.com, without
# the intensity switch, is the rig's: rig/programs/programs.cmake.)

# No pre-386 refusal: the startup's processor check is assembled out. Should the startup ever
# need it past the check, the control's run on a 386 shows it.
dos_com(noguard.elf ${CMAKE_BINARY_DIR}/noguard.com ${DOS_SOURCES})
target_compile_definitions(noguard.elf PRIVATE SKIP_CPU_CHECK)

# Keeper builds (keeper_variant(), cmake/dos.cmake), each without one thing a keeper case checks.
# The trigger table (keeper/triggers.cpp) leaves rows out, one bit a row:
#   kpnohook   every row: the int 10h hook installed but idle
#   kpnomode   a mode set (AH=00h)
#   kpnovesa   a VESA mode set (AX=4F02h)
#   kpnofont   a text font load (AH=11h)
keeper_variant(kpnohook DEFINITIONS KEEPER_TRIGGERS_LEFT_OUT=7)
keeper_variant(kpnomode DEFINITIONS KEEPER_TRIGGERS_LEFT_OUT=1)
keeper_variant(kpnovesa DEFINITIONS KEEPER_TRIGGERS_LEFT_OUT=2)
keeper_variant(kpnofont DEFINITIONS KEEPER_TRIGGERS_LEFT_OUT=4)
#   kpearly    the hook's switch made before the chained call instead of after it returns, from
#              a copy of keeper/resident.S with the two calls in the other order: the BIOS's mode
#              set then undoes the switch, on every call
file(READ ${CMAKE_SOURCE_DIR}/keeper/resident.S resident_source)
set(in_order "        lcall   *%cs:keeper_int10_previous\n        call    int10_switch\n")
set(early "        call    int10_switch\n        lcall   *%cs:keeper_int10_previous\n")
string(REPLACE "${in_order}" "${early}" early_source "${resident_source}")
if(early_source STREQUAL resident_source)
  message(FATAL_ERROR "kpearly: keeper/resident.S has no chained call followed by its switch")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kpearly_resident.S CONTENT "${early_source}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/keeper/resident.S)
keeper_variant(kpearly REPLACE keeper/resident.S ${CMAKE_BINARY_DIR}/kpearly_resident.S)
