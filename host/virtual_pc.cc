// The one virtual PC of the process.
#include "host/virtual_pc.h"

namespace host {

namespace {
VirtualPc g_pc;
}

VirtualPc& pc() { return g_pc; }

void reset_pc() {
  VirtualPc& p = g_pc;
  for (int i = 0; i < kVideoMemoryBytes; i += 2) {
    p.video[i] = ' ';
    p.video[i + 1] = 0x07;
  }
  p.video_mode = 3;
  p.columns = 80;
  p.active_page = 0;
  for (auto& c : p.cursor) c = CursorPosition{};
  p.cursor_start = 0x06;
  p.cursor_end = 0x07;
  p.palette_background = 0;
  p.palette_id = 0;
  p.equipment_word = kEquipmentColour80 | 0x0001;
  p.ega_info = 0x60;
  p.keyboard.clear();
  p.speaker_frequency = 0;
  p.speaker_on = false;
}

uint8_t* page_base(uint8_t page) {
  if (page >= kVideoPages) page = 0;
  return g_pc.video + page * kVideoPageBytes;
}

}  // namespace host
