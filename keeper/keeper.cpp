// BRIGHTKP's run: install, report a copy already resident, uninstall, or show the usage.
#include "keeper/keeper.hpp"

#include "display/intensity.hpp"
#include "keeper/decide.hpp"
#include "platform/console/window.hpp"
#include "platform/detect/adapter.hpp"
#include "platform/detect/probe.hpp"
#include "platform/platform.hpp"

static const char USAGE[] =
    "BRIGHTKP keeps bright backgrounds after every video mode set.\n"
    "\n"
    "BRIGHTKP       installs it\n"
    "BRIGHTKP /U    uninstalls it\n"
    "BRIGHTKP /?    shows this help\n";
static const char INSTALLED[] = "BRIGHTKP:  Installed, bright backgrounds kept\n";
static const char ALREADY_RESIDENT[] = "BRIGHTKP:  Already resident\n";
static const char UNINSTALLED[] = "BRIGHTKP:  Uninstalled\n";
static const char HOOKED_SINCE[] =
    "BRIGHTKP:  Cannot uninstall, first uninstall the program loaded after it\n";
static const char NOT_RESIDENT[] = "BRIGHTKP:  Not resident\n";
static const char NO_ADAPTER[] = NO_ADAPTER_MESSAGE("BRIGHTKP");
static const char NO_MULTIPLEX[] = "BRIGHTKP:  No free multiplex number\n";
static const char NOT_SWITCHED[] =
    "BRIGHTKP:  Not installed, the adapter must be CGA, EGA, or VGA\n";
static const char UNKNOWN_ARGUMENT[] = "BRIGHTKP:  Unknown option\n\n";

static int uninstall(const keeper_presence& presence) {
  if (!presence.resident) {
    stdout_printf(NOT_RESIDENT);
    return EXIT_NOT_RESIDENT;
  }
  if (keeper_uninstall(presence.mux) != AMIS_UNINSTALLED) {
    stdout_printf(HOOKED_SINCE);
    return EXIT_HOOKED_SINCE;
  }
  stdout_printf(UNINSTALLED);
  return EXIT_UNINSTALLED;
}

static int install(const keeper_presence& presence) {
  if (presence.resident) {
    stdout_printf(ALREADY_RESIDENT);
    return EXIT_ALREADY_RESIDENT;
  }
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
  if (!presence.free) {
    stdout_printf(NO_MULTIPLEX);
    return EXIT_NO_MULTIPLEX;
  }
  keeper_hook(presence.mux, intensity_method_for(gdriver));  // first: the switch calls the
                                                             // handler it saves
  // In a graphics mode nothing is switched now: the hook switches at the next text mode set.
  if (!display_graphics(detected_probes, gdriver)) keeper_reapply();
  stdout_printf(INSTALLED);
  terminate_resident(keeper_resident_paragraphs());
}

int brightkp_main() {
  const keeper_request request = keeper_request_for(command_tail());
  if (request == REQUEST_USAGE || request == REQUEST_UNKNOWN) {
    if (request == REQUEST_UNKNOWN) stdout_printf(UNKNOWN_ARGUMENT);
    stdout_printf(USAGE);
    return request == REQUEST_USAGE ? EXIT_USAGE : EXIT_UNKNOWN_ARGUMENT;
  }
  keeper_presence presence;
  keeper_look_up(&presence);
  return request == REQUEST_UNINSTALL ? uninstall(presence) : install(presence);
}
