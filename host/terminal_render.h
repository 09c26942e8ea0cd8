// Drawing the virtual PC's text screen with ncursesw: the cells of the
// active page as code page 437 glyphs in CGA colours, and the BIOS cursor.
//
// Only cells that changed since the last draw are handed to curses (a
// shadow copy of the page is kept); invalidate_render forces a full
// redraw (after a resize, or when the terminal was handed back and
// taken again).  Works on whatever SCREEN is current, so a benchmark can
// point it at a pseudo-terminal.
#pragma once

#include <cstdint>

#include "host/virtual_pc.h"

namespace host {

struct RenderState {
  bool colour = false;    // the terminal has colours (else: monochrome display look)
  bool sixteen = false;   // 16 foreground colours (else: bright = bold)
  bool unicode = true;    // the locale writes UTF-8 (else: ASCII stand-ins)
  bool shadow_valid = false;
  int cursor_visibility = -1;  // last curs_set value
  uint16_t shadow[kScreenRows * kScreenColumns] = {};  // character | attribute << 8
};

// Sets up the colour pairs of the current SCREEN and returns a fresh state.
void init_render(RenderState* state, bool unicode_locale);

void invalidate_render(RenderState* state);

// Draws the changed cells and the cursor of the active page, then updates
// the terminal.  Returns the number of cells drawn.
int render_screen(RenderState* state, const VirtualPc& machine);

// The curses colour number of a CGA colour 0-7 (black, blue, green, cyan,
// red, magenta, brown, light grey).
short curses_colour_of(int cga_colour);

}  // namespace host
