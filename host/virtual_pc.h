// The virtual PC: the machine state that the BIOS and DOS services of the
// host layer work on.  Video memory, cursor, video mode, the BIOS data area
// values the library reads, the keyboard buffer, the clock and the speaker
// live here as plain data.  Nothing in this struct is real hardware; the
// back ends (headless, terminal) show it and feed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace host {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kVideoPageBytes = 4096;  // one text page, 80x25x2 = 4000 used
inline constexpr int kVideoPages = 8;
inline constexpr int kVideoMemoryBytes = kVideoPageBytes * kVideoPages;

// Equipment word bits 4-5: initial video mode.  3 (both set) is monochrome.
inline constexpr uint16_t kEquipmentColour80 = 0x0020;
inline constexpr uint16_t kEquipmentMonochrome = 0x0030;

struct CursorPosition {
  uint8_t row = 0;
  uint8_t column = 0;
};

// One recorded beep: frequency 0 is a silent wait.
struct SoundEvent {
  uint16_t frequency = 0;
  uint32_t ticks = 0;
};

// A key in the keyboard buffer.  kept: the type-ahead flush leaves it there
// (text being pasted, or keys typed while the program was being started by
// the one before it): those keys are input the user means, not keys typed
// ahead of a question.
struct KeyStroke {
  uint16_t word = 0;
  bool kept = false;
};

struct VirtualPc {
  // Video memory: page p at byte p * 4096; cell (r, c) at ((c + r * columns) * 2):
  // character byte, then attribute byte.
  uint8_t video[kVideoMemoryBytes] = {};
  uint8_t video_mode = 3;
  uint8_t columns = 80;       // BIOS data area 0040:004A
  uint8_t active_page = 0;    // 0040:0062
  CursorPosition cursor[kVideoPages];
  uint8_t cursor_start = 0x06;  // cursor start register (bit 5 = hidden)
  uint8_t cursor_end = 0x07;
  uint8_t palette_background = 0;
  uint8_t palette_id = 0;
  uint16_t equipment_word = kEquipmentColour80 | 0x0001;
  uint8_t ega_info = 0x60;    // 0040:0087, bit 3 clear: an EGA/VGA is active
  uint16_t crt_base_port = 0x3D4;

  // Keyboard buffer: BIOS key words, scan code in the high byte, character low.
  std::deque<KeyStroke> keyboard;

  // Speaker state.
  uint16_t speaker_frequency = 0;
  bool speaker_on = false;

};

// The one machine of this process.
VirtualPc& pc();

// Resets the machine to power-on state: colour text mode 3, blank screen,
// empty keyboard buffer.  Keeps the back end and the clock.
void reset_pc();

// Cell access on the active page with bounds checks; out-of-range is ignored.
uint8_t* page_base(uint8_t page);

}  // namespace host
