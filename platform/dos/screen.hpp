// What the DOS screen needs to know from the detection.
#pragma once

// Video memory at B000h for mono text, else B800h; on a CGA, accesses wait for retrace.
void screen_setup(bool mono, bool cga);
