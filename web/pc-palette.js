// The PC text palette's colour nearest to a pixel: one copy for the page and its test.
"use strict";

// PC_PALETTE, the 16 colours of the PC text palette as [name, 0xRRGGBB] in colour-number order,
// stands ahead of this in the page's pc-palette.js, generated from rig/pc.py
// (tools/palette-js, which tools/build-web runs).

// The colour number of the palette colour nearest to a pixel; emulators draw some colours a
// little off the palette.
function nearest_colour(r, g, b) {
  let best = 0;
  let best_distance = Infinity;
  PC_PALETTE.forEach(([, rgb], index) => {
    const dr = r - (rgb >> 16), dg = g - ((rgb >> 8) & 0xFF), db = b - (rgb & 0xFF);
    const distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  });
  return best;
}

// In the page this is a plain script whose names the page's own script uses; Node loads it as
// a module.
if (typeof module === "object") module.exports = { PC_PALETTE, nearest_colour };
