// The offsets at which the platform's assembly routines address the C++ structures, read from
// the structures themselves into asm_offsets.h (platform/dos/asm_offsets.hpp).
#include "platform/dos/asm_offsets.hpp"

#include "platform/detect/classify.hpp"
#include "platform/platform.hpp"

void asm_offsets() {
  OFFSET(P_MODE, adapter_probes, mode);
  OFFSET(P_COLUMNS, adapter_probes, columns);
  OFFSET(P_LAST_ROW, adapter_probes, last_row);
  OFFSET(P_DCC_FUNCTION, adapter_probes, dcc_function);
  OFFSET(P_DCC, adapter_probes, dcc);
  OFFSET(P_EGA_MONO, adapter_probes, ega_mono);
  OFFSET(P_EGA_MEMORY, adapter_probes, ega_memory);
  OFFSET(P_EGA_SWITCHES, adapter_probes, ega_switches);
  OFFSET(P_PC3270, adapter_probes, pc3270);
  OFFSET(P_HERCULES, adapter_probes, hercules);
  OFFSET(P_COLOUR_MEMORY, adapter_probes, colour_memory);
  OFFSET(REGS_AX, video_regs, ax);
  OFFSET(REGS_BX, video_regs, bx);
  OFFSET(REGS_CX, video_regs, cx);
  OFFSET(REGS_DX, video_regs, dx);
  OFFSET(REGS_SI, video_regs, si);
  OFFSET(REGS_DI, video_regs, di);
  OFFSET(REGS_CFLAG, video_regs, cflag);
  OFFSET(REGS_FLAGS, video_regs, flags);
  SIZE(REGS_BYTES, video_regs);
}
