// Video and keyboard primitives: cells with colours, the cursor and its
// shape, saving and restoring screen rectangles, keys, beeps and timed
// waits, and the software-interrupt call.  Everything goes through the
// BIOS services of the host layer; no state is kept here between calls:
// page, mode, columns and cursor are read from the BIOS every time.
//
// Coordinates are (row, column), rows 0-24, columns 0-79.  A colour pair is
// a foreground 0-15 (16-31: blinking, colour = foreground - 16) and a
// background 0-7.
#pragma once

#include <cstdint>

#include "vrnlib/base/settings.h"

namespace vrn {

// The register block of issue_interrupt: twelve words, each 8-bit register
// in the low byte of its own word.  DS or ES of 0 leave that segment alone.
struct RegisterBlock {
  uint16_t ds = 0, es = 0, si = 0, di = 0;
  uint16_t ah = 0, al = 0, bh = 0, bl = 0, ch = 0, cl = 0, dh = 0, dl = 0;
};

// A key as read_key returns it: the character code, or the scan code with
// `extended` set for keys without a character.
struct KeyCode {
  uint16_t code = 0;
  bool extended = false;
};

// Key codes the system acts on.
namespace keys {
inline constexpr uint16_t ctrl_d = 4, backspace = 8, ctrl_enter = 10, ctrl_k = 11, enter = 13,
                          ctrl_p = 16, esc = 27, plus = 43, ctrl_backspace = 127;
// extended
inline constexpr uint16_t ctrl_c = 3, f1 = 59, f3 = 61, shift_f3 = 86, home = 71, up = 72, page_up = 73, left = 75,
                          right = 77, end = 79, down = 80, page_down = 81, ins = 82, del = 83,
                          ctrl_left = 115, ctrl_right = 116, ctrl_end = 117, ctrl_page_down = 118,
                          ctrl_home = 119, ctrl_page_up = 132;
}  // namespace keys

// The attribute byte of a pair, as the drawing operations build it.
uint8_t attribute_of(ColourPair colours);
// The attribute byte as the scroll and clear operations build it.
uint8_t scroll_attribute_of(ColourPair colours);

// --- writing ---
void write_cells(int16_t count, uint8_t character, ColourPair colours);
void write_chars(int16_t count, uint8_t character);
void write_text(const char* text, ColourPair colours);
int16_t write_text_at(int16_t row, int16_t column, ColourPair colours, const char* text);
void write_teletype(uint8_t character, int16_t colour);
void write_cell(uint8_t character, ColourPair colours);
void write_cell_advance(uint8_t character, ColourPair colours);
int16_t read_cell(uint8_t* character, int16_t* foreground, int16_t* background);

// --- cursor and mode ---
void set_cursor(int16_t row, int16_t column);
void get_cursor(int16_t* row, int16_t* column);
void advance_cursor();
int16_t cursor_left();
void get_video_mode(int16_t* mode, int16_t* columns, int16_t* page);
int16_t set_cursor_shape(int16_t hidden, int16_t start_line, int16_t end_line);
void set_video_mode(int16_t mode);
void set_video_mode_and_palette(int16_t mode_code, int16_t palette, int16_t background);
int16_t clear_screen();
int16_t clear_screen_coloured(ColourPair colours);
int16_t is_colour_display();
int16_t is_monochrome_display();

// --- screen areas (buffer of 2 x rows x columns bytes) ---
int16_t save_screen_area(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t* buffer);
int16_t restore_screen_area(int16_t top, int16_t left, int16_t bottom, int16_t right,
                            const uint8_t* buffer);

// --- keyboard ---
// Waits for a key; returns the extended flag (1 or 0) and stores the code.
int16_t read_key(uint16_t* code);
// A note for the message line (row 24) of the first screen: shown, centred
// in the colours, over what the row holds while the next read_key waits,
// and the row put back once the key came.  Shown once; nullptr forgets it.
void show_at_next_key_wait(const char* text, ColourPair colours);
KeyCode read_key_code();
int16_t key_waiting();
int16_t read_key_if_waiting(uint16_t* code);
int16_t flush_keyboard();
// Drops the waiting pasted keys up to and including the next line end
// (Enter) or Tab: the part of a pasted line that a full field cannot take.
int16_t drop_pasted_line_rest();
int16_t wait_time_or_key(int16_t hours, int16_t minutes, int16_t seconds, int16_t hundredths);

// --- sound and system ---
void beep(uint16_t frequency, uint16_t ticks);
void error_beep();
void short_beep();
int16_t issue_interrupt(int16_t number, const RegisterBlock* in, RegisterBlock* out);
void copy_far(uint16_t count, const void* source, void* destination);
double elapsed_time(int16_t start_hours, int16_t start_minutes, int16_t start_seconds,
                    int16_t start_hundredths, int16_t now_hours, int16_t now_minutes,
                    int16_t now_seconds, int16_t now_hundredths, int16_t* hours,
                    int16_t* minutes, int16_t* seconds, int16_t* hundredths);

}  // namespace vrn
