// The keeper's emulator check: installs BRIGHTKP.COM, searches for a file with the transfer area
// as DOS left it, sets modes and writes with bit 7 set under it, has a busy timer land inside it
// through hundreds of mode sets, makes mode sets and an uninstall request from inside its calls,
// reads its interrupt-sharing headers, asks its status, suspends it and makes it active again,
// installs it again, has /U refused under a plain hook and done under a second resident program,
// removes it as a generic AMIS tool would, and writes to REPORT.TXT what the adapter, the vectors,
// the BIOS data area, the keeper's image and DOS's memory looked like at each step.
//
// Command line (decimal numbers): hold resident_base end_video_bios end_cga calls_in_flight
//   hold             1: stay after the report, showing the screen until the process is killed
//   resident_base    where its resident image starts, in its segment (RESIDENT_BASE) ...
//   end_video_bios   ... and where it ends with the EGA/VGA's path ...
//   end_cga          ... and with the CGA's, from the keeper's link map
//   calls_in_flight  where its count of calls in flight is (keeper_calls_in_flight)
#include "tests/e2e/programs/keeper_check.hpp"

#include "tests/e2e/programs/keeper_check_report.hpp"

static void parse_args() { parse_numbers(args, ARG_COUNT); }

// The least of a few measures of an int 10h call's depth on this stack: a timer interrupt
// during one of them adds its own.
const uint8_t DEPTH_TRIES = 4;

static uint16_t call_depth(uint16_t ax) {
  uint16_t least = UINT16_MAX;
  for (uint8_t i = 0; i < DEPTH_TRIES; ++i) {
    const uint16_t d = int10_depth(ax);
    if (d < least) least = d;
  }
  return least;
}
const uint8_t REPEATS = 50;  // mode sets in a row

bool ega_bios, vga;
uint8_t bda_copy[BDA_BYTES];
uint8_t ivt_copy[IVT_BYTES];
uint16_t args[ARG_COUNT];

// The report is written at the end, so that no file is open while the keeper runs; each step
// keeps its record until then.

const uint8_t BRIGHT_ROW_ATTR = 0xCE;  // yellow on red, bit 7 set: bright red once switched

// Writes a row of cells with bit 7 set, as a program would after its mode set.
static void write_bright_row(uint8_t cols) {
  for (uint8_t col = 0; col < cols; ++col)
    poke_far(COLOUR_TEXT_SEGMENT, col * 2, BRIGHT_ROW_ATTR << 8 | 'K');
}

const uint16_t BLINK_REQUEST = VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY;

// A program's own request for blinking: the video BIOS service on an EGA-class BIOS; on a CGA,
// whose BIOS has none, the mode control register and its BIOS copy with the blink bit set.
static void ask_for_blinking() {
  if (ega_bios) {
    int10(VIDEO_SET_PALETTE << 8 | VIDEO_BLINK_OR_INTENSITY, 1);
    return;
  }
  const uint8_t value = bda(BDA_CRT_MODE_SET) | CGA_MODE_BLINK;
  poke_far(BDA_SEGMENT, BDA_CRT_MODE_SET, value | bda(BDA_CRT_MODE_SET + 1) << 8);
  port_write(CGA_MODE_CONTROL_PORT, value);
}

// Whether attribute bit 7 blinked after a step: by the attribute controller on a VGA, by the
// BIOS copy of the mode control value elsewhere (an EGA BIOS keeps it in step).
static bool blinked(const step_record& s) {
  return vga ? s.ac & AC_MODE_BLINK : s.crt & CGA_MODE_BLINK;
}

struct step_call {
  uint16_t ax, bx;
  step_kind kind;
};

static step_record step(const step_call& c) {
  uint16_t back = c.ax;
  if (c.kind == STEP_BLINK)
    ask_for_blinking();
  else if (c.kind != STEP_SUSPEND && c.kind != STEP_RESUME)  // the keeper's run has switched
    back = int10(c.ax, c.bx).ax;
  const uint8_t mode = bda(BDA_VIDEO_MODE);
  write_bright_row(bda(BDA_SCREEN_COLUMNS));
  return {c.ax, c.bx, back, c.kind, mode, attribute_mode_register(mode), bda(BDA_CRT_MODE_SET)};
}

// The six sample lines' attributes and lengths, on rows 0-5 of a mode 3 screen, each with its
// blank at column 4 where the picture check finds it.
const uint8_t SAMPLE_ATTRS[] = {0x2F, 0x1E, 0x4A, 0xA5, 0x9E, 0xCE};
const uint8_t SAMPLE_LENGTHS[] = {54, 47, 52, 49, 47, 46};
const char SAMPLE_WORDS[] = "Text kept bright after the mode set by the resident keeper ";

static void write_samples(uint8_t cols) {
  const uint16_t BLANK_CELL = 0x0720;
  for (uint16_t i = 0; i < cols * DEFAULT_ROWS; ++i)
    poke_far(COLOUR_TEXT_SEGMENT, i * 2, BLANK_CELL);
  for (uint8_t line = 0; line < uint8_t{sizeof SAMPLE_ATTRS}; ++line) {
    const uint8_t width = line == 0 ? cols : SAMPLE_LENGTHS[line];  // line 1 fills its row
    for (uint8_t col = 0; col < width; ++col) {
      const char c =
          col < SAMPLE_LENGTHS[line] ? SAMPLE_WORDS[col % (sizeof SAMPLE_WORDS - 1)] : ' ';
      poke_far(COLOUR_TEXT_SEGMENT, (line * cols + col) * 2,
               SAMPLE_ATTRS[line] << 8 | static_cast<uint8_t>(c));
    }
  }
}

// Command tails for BRIGHTKP: length, text, CR.
constexpr command_tail INSTALL_TAIL("");
constexpr command_tail UNINSTALL_TAIL(" /U");
constexpr command_tail STATUS_TAIL(" /S");
constexpr command_tail SUSPEND_TAIL(" /B");

// The steps a program makes under the keeper: mode 3, mode 1, mode 3 keeping the display memory;
// its own request for blinking, which lasts through another call until its next mode set. Then
// each of the keeper's other triggers after such a request: a VESA mode set (mode 3 through
// AX=4F02h, which every VESA BIOS here takes) and a text font load with the rows recalculated
// (the VGA's 8x16 font, else the EGA's 8x14). A BIOS without the function ignores the call, and
// the keeper still acts on it, so the step proves the trigger there too; the report says whether
// the call was answered.
const step_call BLINK_STEP = {BLINK_REQUEST, 1, STEP_BLINK};
const step_call NO_MODE_SET_STEP = {VIDEO_GET_CURSOR << 8, 0, STEP_NONE};
const step_call STEPS[] = {
    {VIDEO_SET_MODE << 8 | 3, 0, STEP_MODE_SET},
    {VIDEO_SET_MODE << 8 | 1, 0, STEP_MODE_SET},
    {VIDEO_SET_MODE << 8 | VIDEO_MODE_NO_CLEAR | 3, 0, STEP_MODE_SET},
    BLINK_STEP,
    NO_MODE_SET_STEP,
    {VIDEO_SET_MODE << 8 | 3, 0, STEP_MODE_SET},
    BLINK_STEP,
    {VESA_SET_MODE, BIOS_MODE_COLOUR_TEXT80, STEP_VESA},
    BLINK_STEP,
};
const uint8_t STEP_COUNT = sizeof STEPS / sizeof STEPS[0];
const step_call VGA_FONT_STEP = {0x1114, 0, STEP_FONT};  // AX, BL=0: the VGA's 8x16 ROM font
const step_call EGA_FONT_STEP = {0x1111, 0, STEP_FONT};  // AX, BL=0: the EGA's 8x14 ROM font
const step_call MODE_SET_STEP = {VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80, 0, STEP_MODE_SET};
// After /B: its own switch, then a mode set while suspended; after a plain run: its switch, then
// a mode set.
const step_call SUSPEND_STEPS[] = {
    {0, 0, STEP_SUSPEND},
    {VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80, 0, STEP_SUSPENDED},
};
const step_call RESUME_STEPS[] = {{0, 0, STEP_RESUME}, MODE_SET_STEP};
const uint8_t EXTRA_STEPS = 1 + 2 + 2;  // the mode set after the file search, /B's, the resume's

static memory_record memory_before, memory_installed, memory_after;

// What int 10h calls hand back, without the keeper and under it: a mode set (some BIOSes return
// a value in AL), one that keeps the display memory, a call that is none (AH=0Fh: the mode, the
// columns and the page) and the font information (CX, DL and ES:BP).
const uint16_t REGISTER_AX[] = {VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80,
                                VIDEO_SET_MODE << 8 | VIDEO_MODE_NO_CLEAR | BIOS_MODE_COLOUR_TEXT80,
                                0x0F00, 0x1130};
const uint8_t REGISTER_CALLS = sizeof REGISTER_AX / sizeof REGISTER_AX[0];
const uint8_t REGISTER_WORDS = 10;  // EAX, EBX, ECX, EDX, ESI, EDI, EBP, flags, DS, ES
static uint32_t registers[2][REGISTER_CALLS][REGISTER_WORDS];
static step_record steps[STEP_COUNT + 1 + EXTRA_STEPS];  // and the font load

// The busy timer (keeper_check_start.S), on int 8 with the PIT made fast while the mode sets run.
const uint16_t BUSY_MODE_SETS = 200;
const uint8_t NESTED_MODE_SETS = 20;  // mode sets with others made inside the keeper's calls
// Between two mode sets, a pause of a varying length: a BIOS that sets the mode with interrupts
// off holds the ticks back until it returns, and an emulator that runs each mode set in the same
// number of steps would otherwise meet the timer at the same point of the keeper's switch every
// time, or never.
const uint16_t BUSY_PAUSE_STEP = 1597;  // rounds of LOOP, modulo BUSY_PAUSE_SPREAD
const uint16_t BUSY_PAUSE_SPREAD = 4096;

static void busy_pause(uint16_t i) {
  uint16_t rounds = i * BUSY_PAUSE_STEP % BUSY_PAUSE_SPREAD;
  asm volatile("jcxz 2f\n1:\tloop 1b\n2:" : "+c"(rounds));
}

const uint16_t BDA_CLOCK = 0x6C;  // the BIOS's ticks since midnight (dword; the low word here)

void check_main() {
  parse_args();
  const bool hold = args[ARG_HOLD];
  dos(DOS_RESIZE << 8, OWN_PARAGRAPHS);
  const machine m = probe_machine();
  ega_bios = static_cast<uint8_t>(m.ega.bx) != EGA_INFO;
  vga = static_cast<uint8_t>(m.dcc.ax) == DCC_SUPPORTED;
  int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
  sti_shim_install();  // for the whole run, so that the keeper chains to it; off until needed

  // An int 10h call's depth on the caller's stack: a mode set, a call that is none, and the
  // blink service the keeper's switch calls (int10_depth's BL is 0: bright backgrounds).
  const uint16_t DEPTH_CALLS[] = {VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80,
                                  VIDEO_GET_CURSOR << 8, BLINK_REQUEST};
  const uint8_t DEPTH_COUNT = sizeof DEPTH_CALLS / sizeof DEPTH_CALLS[0];
  uint16_t depth_before[DEPTH_COUNT], depth_installed[DEPTH_COUNT];
  for (uint8_t i = 0; i < DEPTH_COUNT; ++i) depth_before[i] = call_depth(DEPTH_CALLS[i]);
  for (uint8_t i = 0; i < REGISTER_CALLS; ++i) int10_registers(REGISTER_AX[i], registers[0][i]);

  const vectors_record before = take_vectors();
  take_memory(memory_before);
  const exec_record install = run_keeper(INSTALL_TAIL.bytes);
  const vectors_record installed = take_vectors();
  take_memory(memory_installed);
  const uint16_t keeper_segment = installed.int10 >> 16;
  shim_keeper_segment = keeper_segment;
  take_image(keeper_segment);
  // A file search with the transfer area where DOS left it after the EXEC, as a program that
  // set its own once would make it, then a mode set: the keeper must be intact and at work.
  const uint16_t search_error = dos_find_first(ANY_FILE);
  uint8_t step_count = 0;
  steps[step_count++] = step(MODE_SET_STEP);
  const image_record search_image = image_changes(keeper_segment);
  uint8_t handles[PSP_HANDLE_COUNT];  // the resident copy's handle table, all closed
  for (uint8_t i = 0; i < PSP_HANDLE_COUNT; ++i)
    handles[i] = peek_far_byte(keeper_segment, PSP_HANDLES + i);
  // Its interrupt-sharing headers, through its AMIS list, before anything calls it.
  const uint16_t keeper_mux = mux_of(keeper_segment);
  const hook_list keeper_hooks = hooks_of(keeper_mux);
  header_record headers[HOOKS_MAX];
  for (uint8_t i = 0; i < keeper_hooks.count; ++i)
    headers[i] =
        judge_header(keeper_segment, keeper_hooks.number[i], keeper_hooks.offset[i],
                     keeper_hooks.number[i] == VIDEO_INTERRUPT ? before.int10 : before.int2d);
  for (uint8_t i = 0; i < DEPTH_COUNT; ++i) depth_installed[i] = call_depth(DEPTH_CALLS[i]);
  // The keeper's own part of the caller's stack: from SP at the INT of a mode set to SP where its
  // switch's blink service reaches the BIOS below it (none on a CGA).
  shim_blink_sp = 0;
  int10_depth(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
  const uint16_t caller_depth = shim_blink_sp ? depth_caller_sp - shim_blink_sp : 0;
  for (uint8_t i = 0; i < REGISTER_CALLS; ++i) int10_registers(REGISTER_AX[i], registers[1][i]);

  // Its status, suspended (blinking, a mode set that blinks), its status so, and active again.
  const exec_record status_active = run_keeper(STATUS_TAIL.bytes);
  const exec_record suspend = run_keeper(SUSPEND_TAIL.bytes);
  for (const step_call& c : SUSPEND_STEPS) steps[step_count++] = step(c);
  const exec_record status_suspended = run_keeper(STATUS_TAIL.bytes);
  const exec_record resume = run_keeper(INSTALL_TAIL.bytes);
  for (const step_call& c : RESUME_STEPS) steps[step_count++] = step(c);

  for (uint8_t i = 0; i < STEP_COUNT; ++i) steps[step_count++] = step(STEPS[i]);
  steps[step_count++] = step(vga ? VGA_FONT_STEP : EGA_FONT_STEP);

  // 50 mode sets: everything but the display as the first of them left it. They are called with
  // interrupts off, which the BIOS hands back to the keeper's switch, so that no tick of the
  // BIOS's clock lands on its stack: what they use of it is the switch's own.
  int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
  for (uint16_t i = 0; i < BDA_BYTES; ++i) bda_copy[i] = bda(i);
  for (uint16_t i = 0; i < IVT_BYTES; ++i) ivt_copy[i] = peek_far_byte(IVT_SEGMENT, i);
  static memory_record memory_repeat_before, memory_repeat_after;
  take_memory(memory_repeat_before);
  for (uint8_t i = 0; i < REPEATS; ++i) {
    asm volatile("cli" : : : "memory");
    int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
    asm volatile("sti" : : : "memory");
  }
  static uint8_t bda_after[BDA_BYTES];
  for (uint16_t i = 0; i < BDA_BYTES; ++i) bda_after[i] = bda(i);
  const uint16_t ivt_changed = ivt_changes();
  take_memory(memory_repeat_after);

  // The mode sets again under the busy timer, with the BIOS enabling interrupts: the same must
  // hold, and the image must be as the install left it.
  static uint8_t bda_busy[BDA_BYTES];
  sti_shim_on = 1;  // interrupts land in the switch's BIOS call too
  const uint16_t clock_before = peek_far(BDA_SEGMENT, BDA_CLOCK);
  busy_timer_install(keeper_segment);
  for (uint16_t i = 0; i < BUSY_MODE_SETS; ++i) {
    int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
    busy_pause(i);
  }
  busy_timer_remove();
  const uint16_t clock_after = peek_far(BDA_SEGMENT, BDA_CLOCK);
  sti_shim_on = 0;
  for (uint16_t i = 0; i < BDA_BYTES; ++i) bda_busy[i] = bda(i);
  static memory_record memory_busy;
  take_memory(memory_busy);
  const busy_record busy = {busy_ticks, busy_landings, ivt_changes(),
                            !same_memory(memory_repeat_before, memory_busy),
                            static_cast<uint16_t>(clock_after - clock_before)};
  const image_record busy_image = image_changes(keeper_segment);

  // Mode sets made from inside the keeper's calls, where an interrupt handler's would land: in
  // its chained mode set and in its switch once that has returned (the shim below it makes
  // them). Every one of the program's mode sets must come back bright.
  uint8_t nested_blinking = 0;
  shim_nested = 0;
  shim_nest = 1;
  for (uint8_t i = 0; i < NESTED_MODE_SETS; ++i) nested_blinking += blinked(step(MODE_SET_STEP));
  shim_nest = 0;
  const image_record nested_image = image_changes(keeper_segment);

  // A removal asked for from inside the keeper's chained mode set: not now, nothing changed.
  static memory_record memory_inside_before, memory_inside_after;
  take_memory(memory_inside_before);
  shim_remove_mux = keeper_mux;
  shim_removal = 0;
  shim_remove = 1;
  int10(VIDEO_SET_MODE << 8 | BIOS_MODE_COLOUR_TEXT80);
  take_memory(memory_inside_after);
  const bool inside_changed = !same_memory(memory_inside_before, memory_inside_after);
  const bool inside_left = mux_of(keeper_segment) != MUX_COUNT;
  const image_record inside_image = image_changes(keeper_segment);

  const step_record repeated = step(NO_MODE_SET_STEP);
  write_samples(bda(BDA_SCREEN_COLUMNS));

  const exec_record again = run_keeper(INSTALL_TAIL.bytes);

  // /U under a hook without a header: refused, nothing changed.
  later_hook_install();
  const vectors_record hooked = take_vectors();
  static memory_record memory_hooked, memory_refused;
  take_memory(memory_hooked);
  take_image(keeper_segment);
  const exec_record refused = run_keeper(UNINSTALL_TAIL.bytes);
  const image_record refused_image = image_changes(keeper_segment);
  const vectors_record after_refusal = take_vectors();
  take_memory(memory_refused);
  later_hook_remove();
  const bool refusal_changed_memory = !same_memory(memory_hooked, memory_refused);

  // /U under a faulty header that leads back to itself: refused, and the walk comes back.
  looped_install();
  const exec_record looped = run_keeper(UNINSTALL_TAIL.bytes);
  looped_remove();

  // /U under the second program, which must go on working once the keeper is gone from below it.
  const other_program other = other_install();
  const vectors_record with_other = take_vectors();
  static memory_record memory_other, memory_uninstalled;
  take_memory(memory_other);
  const other_record other_before = probe_other(other);
  const exec_record uninstall = run_keeper(UNINSTALL_TAIL.bytes);
  const vectors_record uninstalled = take_vectors();
  take_memory(memory_uninstalled);
  const other_record other_after = probe_other(other);
  const uint16_t keeper_left = mux_of(keeper_segment);  // MUX_COUNT once gone

  // The keeper again, above the second program, removed by the generic remover; where it cannot
  // remove it, /U does, once the second program is gone.
  const exec_record reinstall = run_keeper(INSTALL_TAIL.bytes);
  const uint16_t second_segment = reinstall.status >> 8 == TERMINATED_RESIDENT
                                      ? vector(MULTIPLEX_INTERRUPT) >> 16
                                      : keeper_segment;  // where one still is
  const removal_record removal = remove_generic(second_segment);
  const vectors_record removed = take_vectors();
  static memory_record memory_removed;
  take_memory(memory_removed);
  const bool second_left = mux_of(second_segment) != MUX_COUNT;
  // The second program by the same remover, which it leaves the work to (03h).
  const removal_record other_removal = remove_generic(other.segment);
  const bool other_left = mux_of(other.segment) != MUX_COUNT;
  // The install above the second program switched by itself: the picture is to show what the
  // hook left after the mode sets.
  if (blinked(repeated)) ask_for_blinking();
  exec_record cleanup{};
  const bool cleaning = second_left || keeper_left != MUX_COUNT;
  if (cleaning) cleanup = run_keeper(UNINSTALL_TAIL.bytes);
  const vectors_record after = take_vectors();
  take_memory(memory_after);
  sti_shim_remove();

  report_open();
  put_machine(m);
  put_vectors("before", before);
  put_memory("before", memory_before);
  put_exec("install", install);
  put_vectors("installed", installed);
  put_memory("installed", memory_installed);
  put_text("handles");
  for (uint8_t i = 0; i < PSP_HANDLE_COUNT; ++i) {
    put(' ');
    put_hex(handles[i], BYTE_DIGITS);
  }
  put('\n');
  put_field("mux", keeper_mux, WORD_DIGITS);
  for (uint8_t i = 0; i < keeper_hooks.count; ++i) put_header(headers[i]);
  put_field("image-bytes", image_bytes(), DECIMAL);
  for (uint8_t i = 0; i < step_count; ++i) put_step(steps[i]);
  put_text("repeat");
  put_pair("count", REPEATS, DECIMAL);
  put_pair("ivt", ivt_changed, DECIMAL);
  put_pair("memory", !same_memory(memory_repeat_before, memory_repeat_after), DECIMAL);
  put('\n');
  put_bda_changes("repeat-bda", bda_copy, bda_after);
  put_text("busy");
  put_pair("count", BUSY_MODE_SETS, DECIMAL);
  put_pair("divisor", BUSY_TIMER_DIVISOR, DECIMAL);
  put_pair("stack", BUSY_TIMER_STACK, DECIMAL);
  put_pair("ticks", busy.ticks, DECIMAL);
  put_pair("landings", busy.landings, DECIMAL);
  put_pair("ivt", busy.ivt, DECIMAL);
  put_pair("memory", busy.memory, DECIMAL);
  put_pair("clock", busy.clock, DECIMAL);
  put('\n');
  put_bda_changes("busy-bda", bda_copy, bda_busy);
  put_image("busy", busy_image);
  put_field("search", search_error, DECIMAL);
  put_image("search", search_image);
  put_text("nested");
  put_pair("count", NESTED_MODE_SETS, DECIMAL);
  put_pair("nested", shim_nested, DECIMAL);
  put_pair("blinking", nested_blinking, DECIMAL);
  put('\n');
  put_image("nested", nested_image);
  put_text("inside");
  put_pair("answer", shim_removal, BYTE_DIGITS);
  put_pair("memory", inside_changed, BYTE_DIGITS);
  put_pair("left", inside_left, BYTE_DIGITS);
  put('\n');
  put_image("inside", inside_image);
  put_exec("status-active", status_active);
  put_exec("suspend", suspend);
  put_exec("status-suspended", status_suspended);
  put_exec("resume", resume);
  put_field("caller-depth", caller_depth, DECIMAL);
  put_step(repeated);
  for (uint8_t i = 0; i < DEPTH_COUNT; ++i) {
    put_text("depth ");
    put_hex(DEPTH_CALLS[i], WORD_DIGITS);
    put_pair("before", depth_before[i], DECIMAL);
    put_pair("installed", depth_installed[i], DECIMAL);
    put('\n');
  }
  for (uint8_t when = 0; when < 2; ++when)
    for (uint8_t i = 0; i < REGISTER_CALLS; ++i) {
      put_text(when ? "registers installed " : "registers before ");
      put_hex(REGISTER_AX[i], WORD_DIGITS);
      for (uint8_t r = 0; r < REGISTER_WORDS; ++r) {
        put(' ');
        put_hex(registers[when][i][r] >> 16, WORD_DIGITS);
        put_hex(registers[when][i][r], WORD_DIGITS);
      }
      put('\n');
    }
  put_exec("again", again);
  put_vectors("hooked", hooked);
  put_exec("refused", refused);
  put_exec("looped", looped);
  put_vectors("refused", after_refusal);
  put_field("refused-memory", refusal_changed_memory, DECIMAL);
  put_image("refused", refused_image);
  put_field("other-mux", other.mux, WORD_DIGITS);
  put_vectors("other", with_other);
  put_memory("other", memory_other);
  put_other("before", other_before);
  put_exec("uninstall", uninstall);
  put_vectors("uninstall", uninstalled);
  put_memory("uninstall", memory_uninstalled);
  put_other("after", other_after);
  put_field("keeper-left", keeper_left != MUX_COUNT, DECIMAL);
  put_exec("reinstall", reinstall);
  put_removal("keeper", removal, second_left);
  put_vectors("removed", removed);
  put_memory("removed", memory_removed);
  put_removal("second", other_removal, other_left);
  if (cleaning) put_exec("cleanup", cleanup);
  put_vectors("after", after);
  put_memory("after", memory_after);
  put_field("cols", bda(BDA_SCREEN_COLUMNS), DECIMAL);
  put_field("rows", DEFAULT_ROWS, DECIMAL);
  put_screen(COLOUR_TEXT_SEGMENT, bda(BDA_SCREEN_COLUMNS), DEFAULT_ROWS);
  report_close();

  if (hold)
    for (;;) asm volatile("sti\n\thlt");
  dos(DOS_EXIT << 8);
  __builtin_unreachable();
}
