// BRIGHTKP's run: install, report a copy already resident, show its status, suspend or resume it,
// uninstall it, or show the usage.
#include "keeper/keeper.hpp"

#include "display/intensity.hpp"
#include "keeper/decide.hpp"
#include "keeper/resident.h"
#include "platform/console/window.hpp"
#include "platform/detect/adapter.hpp"
#include "platform/detect/probe.hpp"
#include "platform/platform.hpp"

static const char USAGE[] =
    " keeps bright backgrounds after every video mode set.\n"
    "\n"
    "BRIGHTKP       installs it, or makes a suspended copy active again\n"
    "BRIGHTKP /B    suspends it: blinking now, the copy stays resident\n"
    "BRIGHTKP /S    shows whether a copy is resident, and its state\n"
    "BRIGHTKP /U    uninstalls it\n"
    "BRIGHTKP /?    shows this help\n";
static const char INSTALLED[] = "BRIGHTKP:  Installed, bright backgrounds kept\n";
static const char ALREADY_RESIDENT[] = "BRIGHTKP:  Already resident\n";
static const char RESUMED[] = "BRIGHTKP:  Active again, bright backgrounds kept\n";
static const char SUSPENDED[] = "BRIGHTKP:  Suspended, blinking until BRIGHTKP runs again\n";
static const char UNINSTALLED[] = "BRIGHTKP:  Uninstalled\n";
static const char HOOKED_SINCE[] =
    "BRIGHTKP:  Cannot uninstall, first uninstall the program loaded after it\n";
static const char UNINSTALL_BUSY[] =
    "BRIGHTKP:  Cannot uninstall now, a video call is inside it; try again\n";
static const char NOT_RESIDENT[] = "BRIGHTKP:  Not resident\n";
static const char OTHER_VERSION[] = "BRIGHTKP:  The resident copy is another version\n";
static const char NO_ADAPTER[] = NO_ADAPTER_MESSAGE("BRIGHTKP");
static const char NO_MULTIPLEX[] = "BRIGHTKP:  No free multiplex number\n";
static const char NOT_SWITCHED[] =
    "BRIGHTKP:  Not installed, the adapter must be CGA, EGA, or VGA\n";
static const char UNKNOWN_ARGUMENT[] = "BRIGHTKP:  Unknown option\n\n";
// The version as "%d.%d%d" prints it: major, then the minor's two digits (KEEPER_VERSION).
static const char USAGE_NAME[] = "BRIGHTKP %d.%d%d";
static const char STATUS_RESIDENT[] = "BRIGHTKP:  Resident, version %d.%d%d";
static const char STATUS_ACTIVE[] = ", active";
static const char STATUS_SUSPENDED[] = ", suspended";
static const char STATUS_SEGMENT[] = "\nBRIGHTKP:  Segment ";
static const char STATUS_MUX[] = "h, %d paragraphs, multiplex number ";
static const char STATUS_END[] = "h\n";

static void print_version(const char* format, uint16_t version) {
  const uint8_t minor = version & 0xFF;
  stdout_printf(format, version >> 8, minor / 10, minor % 10);
}

// `value` in `digits` upper-case hexadecimal digits: stdout_printf formats "%d" only.
const uint8_t SEGMENT_DIGITS = 4;
const uint8_t MUX_DIGITS = 2;

static void print_hex(uint16_t value, uint8_t digits) {
  char text[5];
  text[digits] = 0;
  while (digits--) {
    const uint8_t d = value & 0xF;
    text[digits] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    value >>= 4;
  }
  stdout_printf(text);
}

// The adapter's switch method, or an exit status where there is none to switch.
// Not inlined: the detection it calls would be copied into each of its two callers.
__attribute__((noinline)) static int adapter_method(intensity_method* method, bool* graphics) {
  int16_t gdriver;
  int16_t gmode;
  detect_adapter(&gdriver, &gmode);
  switch (keeper_install_for(gdriver)) {
    case KEEPER_NO_ADAPTER:
      stdout_printf(NO_ADAPTER, gdriver);
      return EXIT_NO_ADAPTER;
    case KEEPER_WARNS:
      stdout_printf(NOT_SWITCHED);
      return EXIT_NOT_SWITCHED;
    case KEEPER_INSTALLS:
      break;
  }
  *method = intensity_method_for(gdriver);
  *graphics = display_graphics(detected_probes, gdriver);
  return EXIT_INSTALLED;
}

// Blinking again now, as a program's own request would ask for it: the video BIOS service on an
// EGA or VGA; on a CGA, whose BIOS has none, the mode control register and its BIOS copy with the
// blink bit set, in a text mode.
static void switch_to_blinking(intensity_method method) {
  if (method == INTENSITY_VIDEO_BIOS) {
    video_call(VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY, VIDEO_BLINK);
    return;
  }
  const uint8_t mode = bda_peek(BDA_VIDEO_MODE);
  if (!cga_text_mode(mode)) return;
  const uint8_t value = bda_peek(BDA_CRT_MODE_SET) | CGA_MODE_BLINK;
  bda_poke(BDA_CRT_MODE_SET, value);
  port_write(CGA_MODE_CONTROL_PORT, value);
}

static int uninstall(const keeper_presence& presence) {
  if (!presence.resident) {
    stdout_printf(NOT_RESIDENT);
    return EXIT_NOT_RESIDENT;
  }
  const uint8_t answer = keeper_uninstall(presence.mux);
  if (answer == AMIS_NOT_NOW) {
    stdout_printf(UNINSTALL_BUSY);
    return EXIT_UNINSTALL_BUSY;
  }
  if (answer != AMIS_UNINSTALLED) {
    stdout_printf(HOOKED_SINCE);
    return EXIT_HOOKED_SINCE;
  }
  stdout_printf(UNINSTALLED);
  return EXIT_UNINSTALLED;
}

static int status(const keeper_presence& presence) {
  if (!presence.resident) {
    stdout_printf(NOT_RESIDENT);
    return EXIT_NOT_RESIDENT;
  }
  const bool mine = presence.version == KEEPER_VERSION;
  print_version(STATUS_RESIDENT, presence.version);
  if (mine) stdout_printf(presence.active ? STATUS_ACTIVE : STATUS_SUSPENDED);
  stdout_printf(STATUS_SEGMENT);
  print_hex(presence.segment, SEGMENT_DIGITS);
  stdout_printf(STATUS_MUX, presence.paragraphs);
  print_hex(presence.mux, MUX_DIGITS);
  stdout_printf(STATUS_END);
  if (!mine) {
    stdout_printf(OTHER_VERSION);
    return EXIT_OTHER_VERSION;
  }
  return presence.active ? EXIT_STATUS_ACTIVE : EXIT_STATUS_SUSPENDED;
}

// /B, and a plain run while a copy is resident: the flag written in the resident copy, and the
// display switched now to what the keeper keeps from here on.
static int set_active(const keeper_presence& presence, bool active) {
  if (!presence.resident) {
    stdout_printf(NOT_RESIDENT);
    return EXIT_NOT_RESIDENT;
  }
  if (presence.version != KEEPER_VERSION) {
    stdout_printf(active ? ALREADY_RESIDENT : OTHER_VERSION);
    return active ? EXIT_ALREADY_RESIDENT : EXIT_OTHER_VERSION;
  }
  intensity_method method;
  bool graphics;
  const int refused = adapter_method(&method, &graphics);
  if (refused != EXIT_INSTALLED) return refused;
  keeper_set_active(presence.segment, active);
  if (!active) {
    switch_to_blinking(method);
    stdout_printf(SUSPENDED);
    return EXIT_SUSPENDED;
  }
  if (!graphics) switch_to_intensity(method);
  stdout_printf(presence.active ? ALREADY_RESIDENT : RESUMED);
  return presence.active ? EXIT_ALREADY_RESIDENT : EXIT_RESUMED;
}

static int install(const keeper_presence& presence) {
  if (presence.resident) return set_active(presence, true);
  intensity_method method;
  bool graphics;
  const int refused = adapter_method(&method, &graphics);
  if (refused != EXIT_INSTALLED) return refused;
  if (!presence.free) {
    stdout_printf(NO_MULTIPLEX);
    return EXIT_NO_MULTIPLEX;
  }
  const uint16_t paragraphs = keeper_hook(presence.mux, method == INTENSITY_CGA_PORT);
  // In a graphics mode nothing is switched now: the hook switches at the next text mode set.
  if (!graphics) switch_to_intensity(method);
  stdout_printf(INSTALLED);
  terminate_resident(paragraphs);
}

int brightkp_main() {
  const keeper_request request = keeper_request_for(command_tail());
  if (request == REQUEST_USAGE || request == REQUEST_UNKNOWN) {
    if (request == REQUEST_UNKNOWN) stdout_printf(UNKNOWN_ARGUMENT);
    print_version(USAGE_NAME, KEEPER_VERSION);
    stdout_printf(USAGE);
    return request == REQUEST_USAGE ? EXIT_USAGE : EXIT_UNKNOWN_ARGUMENT;
  }
  keeper_presence presence;
  keeper_look_up(&presence);
  switch (request) {
    case REQUEST_UNINSTALL:
      return uninstall(presence);
    case REQUEST_STATUS:
      return status(presence);
    case REQUEST_SUSPEND:
      return set_active(presence, false);
    default:
      return install(presence);
  }
}
