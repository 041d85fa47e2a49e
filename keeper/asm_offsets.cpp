// The offsets at which the keeper's assembly addresses its C++ structures, read from the
// structures themselves into asm_offsets.h beside the platform's (platform/dos/asm_offsets.hpp).
#include "platform/dos/asm_offsets.hpp"

#include "keeper/keeper.hpp"

void keeper_asm_offsets() {
  OFFSET(K_RESIDENT, keeper_presence, resident);
  OFFSET(K_FREE, keeper_presence, free);
  OFFSET(K_MUX, keeper_presence, mux);
  OFFSET(K_SEGMENT, keeper_presence, segment);
  OFFSET(K_VERSION, keeper_presence, version);
  OFFSET(K_ACTIVE, keeper_presence, active);
  OFFSET(K_PARAGRAPHS, keeper_presence, paragraphs);
}
