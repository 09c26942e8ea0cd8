// Settings: the module-wide values read once from the parameter file
// "QORPARMS.IDX" at start-up.  Every member is zero or empty until the
// loader fills it; all other parts of the library only read it (the date
// conversions that need month-day-year order switch `date_order` for one
// call and put it back).
#pragma once

#include <cstdint>

namespace vrn {

// A colour pair of a role: foreground 0-15 (16-31 blinking), background 0-7.
struct ColourPair {
  int16_t foreground = 0;
  int16_t background = 0;
};

struct WindowColours {
  int16_t frame_foreground = 0;
  int16_t background = 0;
  int16_t title_foreground = 0;
};

// The six data paths are prefixes for file names: each ends in "\", or is
// empty for the package directory (the current directory) itself.
struct Settings {
  int16_t current_date = 0;  // DayNumber: the latest date for which data may exist
  int16_t screen_mode_code = 0;
  char market_data_path[32] = {};
  char ticker_data_path[32] = {};
  char option_data_path[32] = {};
  char group_sector_data_path[32] = {};
  char profit_manager_data_path[32] = {};
  char report_files_path[32] = {};
  char date_order[5] = {};  // three order letters (M, D, Y) and the delimiter
  char graphics_board[4] = {};
  char printer_type[4] = {};
  int16_t printer_check = 0;
  char default_storage_type[2] = {};
  char default_display_type[2] = {};
  ColourPair screen_colours;        // bytes 200, 201
  ColourPair field_colours;         // 209, 210
  ColourPair input_colours;         // 211, 212
  WindowColours window_colours;     // 213, 214, 215
  ColourPair dialog_text_colours;   // 216, 217
  ColourPair notice_colours;        // 218, 219
  ColourPair dialog_frame_colours;  // 220, 221
  uint8_t colour_bytes[35] = {};    // bytes 200-234 as read, used and unused alike
};

// The one Settings of the module.
extern Settings settings;

}  // namespace vrn
