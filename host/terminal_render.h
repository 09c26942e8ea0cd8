// Drawing the virtual PC's text screen on the terminal: the cells of the
// active page as code page 437 glyphs in CGA colours, and the BIOS cursor.
//
// Curses sets the terminal up (modes, terminfo); the
// cells themselves are written by this renderer from escape strings it
// prepares once per attribute byte, because having curses format colour
// strings for every change costs several milliseconds per full screen.
// Only cells that changed since the last draw are written (a shadow copy
// of the page is kept); invalidate_render forces a full redraw after a
// resize, or when the terminal was handed back and taken again.
#pragma once

#include <cstdint>
#include <string>

#include "host/virtual_pc.h"

namespace host {

struct RenderState {
  int out_fd = 1;
  bool colour = false;    // the terminal has colours (else: monochrome display look)
  bool sixteen = false;   // 16 foreground colours (else: bright = bold)
  bool unicode = true;    // the locale writes UTF-8 (else: ASCII stand-ins)
  bool last_cell_safe = true;  // writing the bottom-right cell does not scroll
  bool shadow_valid = false;
  int cursor_visibility = -1;  // shown last: 0 hidden, 1 underline, 2 block
  int cursor_position = -1;    // row * 80 + column placed last, -1 none
  std::string cursor_off, cursor_normal, cursor_block;
  std::string style[256];      // escape string that sets each attribute byte
  std::string clear;           // clears the whole terminal
  std::string margins_off, margins_on;  // auto-wrap off / on, for the last cell
  std::string output;          // one flush's bytes
  uint16_t shadow[kScreenRows * kScreenColumns] = {};  // character | attribute << 8
};

// Prepares the colour and escape strings of the current terminal (after
// curses has it) for output on out_fd.
void init_render(RenderState* state, int out_fd, bool unicode_locale);

void invalidate_render(RenderState* state);

// Writes the changed cells and places the cursor of the active page.
// Returns the number of cells written.
int render_screen(RenderState* state, const VirtualPc& machine);

}  // namespace host
