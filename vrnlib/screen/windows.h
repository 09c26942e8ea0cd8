// Windows, boxes and dialogs: framed boxes in six frame styles with a
// centred title, dividers, windows that open with a widening band,
// scrolling and blanking of rectangles, centred text, the yes/no
// questions, and the one pattern by which every dialog saves the screen
// under it, draws, asks and restores it.  Row 24 is the message line.
#pragma once

#include <cstdint>

#include "vrnlib/base/settings.h"

namespace vrn {

inline constexpr int16_t kMessageRow = 24;

// Frame characters (code page 437): horizontal, vertical, top-left,
// top-right, bottom-right, bottom-left.
struct FrameStyle {
  uint16_t horizontal, vertical, top_left, top_right, bottom_right, bottom_left;
};
inline constexpr FrameStyle kFrameStyles[6] = {
    {0, 0, 0, 0, 0, 0},               // 0: no frame
    {196, 179, 218, 191, 217, 192},   // 1: single line
    {205, 186, 201, 187, 188, 200},   // 2: double line
    {205, 179, 213, 184, 190, 212},   // 3: double horizontal, single vertical
    {32, 32, 32, 32, 32, 32},         // 4: blank frame
    {32, 32, 218, 191, 217, 192},     // 5: blank sides, single-line corners
};

void draw_box(int16_t top, int16_t bottom, int16_t left, int16_t right, int16_t style,
              int16_t frame_foreground, int16_t background, int16_t title_foreground,
              const char* title);
void draw_divider(int16_t row, int16_t column, int16_t length, int16_t foreground,
                  int16_t background);
void open_window(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t style,
                 int16_t frame_foreground, int16_t background, int16_t title_foreground,
                 const char* title);
int16_t scroll_window(int16_t lines, int16_t foreground, int16_t background, int16_t top,
                      int16_t left, int16_t bottom, int16_t right, int16_t down);
int16_t blank_cells(int16_t row, int16_t column, int16_t count);
int16_t centre_text(const char* text, int16_t foreground, int16_t background);
int16_t ask_yes_no(int16_t beep_flag);
int16_t ask_yes_no_or_key(int16_t beep_flag, int16_t extended, uint16_t key);

// The answer of a yes/no dialog: shows the default "No" at (row, column)
// (N in the input colours, o in the field colours), puts the underline
// cursor on it and asks with beeps, through ask_yes_no_or_key when
// with_key is set, else ask_yes_no.  A Y or N answer is echoed as "Yes" or
// "No" in echo_colours; the ending key echoes nothing.  The cursor is left
// hidden.  Returns 1, 0 or -1.
int16_t ask_dialog_answer(int16_t row, int16_t column, ColourPair echo_colours, bool with_key,
                          int16_t extended, uint16_t key);

// The saved screen area of one dialog (steps 1-2 and 6 of the pattern).
struct SavedArea {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  uint8_t* buffer = nullptr;
};
// Takes a buffer from the heap wrappers and saves the rectangle (its part
// on the screen; nothing, and no buffer, when none of it is on the screen).
SavedArea save_area(int16_t top, int16_t left, int16_t bottom, int16_t right);
// Restores the rectangle and gives the buffer back.
void restore_area(SavedArea* area);

// Blanks the message line (row 24) in the colours, then writes the text centred.
void show_message_line(const char* text, ColourPair colours);
void clear_message_line(ColourPair colours);

}  // namespace vrn
