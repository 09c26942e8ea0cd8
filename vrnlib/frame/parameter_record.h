// The parameter file "QORPARMS.IDX": one 512-byte block at offset 0 (block
// 1 of 512-byte blocks).  Texts are NUL-padded; a text that fills its width
// has no terminator.  All numbers little-endian.
//
//   offset  width  content
//   0       2      current date, a DayNumber read biased (get_word_biased)
//   2       1      screen mode code
//   3, 4    1      not used by the modules
//   5       30     market data path
//   35      30     ticker data path
//   65      30     option data path
//   95      30     group/sector data path
//   125     30     profit manager data path
//   155     30     report files path
//   185     3      date order letters (M, D, Y)
//   188     1      date delimiter ("." or "/")
//   189     3      graphics board: CGA, CGC, EGA, VGA, HER
//   192     3      printer type: OTH, P24, HPL, HPD
//   195     1      printer check Y or N
//   196     1      default storage type F, I, D, 4
//   197     1      default display type F, I, D, 4
//   198     2      not used
//   200     35     colour numbers, one byte each (200-221 used, see below)
//   235     5      not used
//   240     16     eight holiday day numbers (not used by the modules)
//   256     6      text (not used by the modules)
//   262     250    not used
//
// Colour bytes: 200/201 screen, 209/210 field, 211/212 input, 213/214/215
// window frame/background/title, 216/217 dialog text, 218/219 notice,
// 220/221 dialog frame.
#pragma once

namespace vrn {

inline constexpr char kParameterFileName[] = "QORPARMS.IDX";
inline constexpr int kParameterRecordSize = 512;

namespace parameter_offset {
inline constexpr int current_date = 0;
inline constexpr int screen_mode_code = 2;
inline constexpr int first_path = 5;
inline constexpr int path_width = 30;
inline constexpr int path_count = 6;
inline constexpr int date_order = 185;
inline constexpr int date_delimiter = 188;
inline constexpr int graphics_board = 189;
inline constexpr int printer_type = 192;
inline constexpr int printer_check = 195;
inline constexpr int default_storage_type = 196;
inline constexpr int default_display_type = 197;
inline constexpr int colours = 200;
inline constexpr int colour_count = 35;
inline constexpr int screen_colours = 200;
inline constexpr int field_colours = 209;
inline constexpr int input_colours = 211;
inline constexpr int window_colours = 213;
inline constexpr int dialog_text_colours = 216;
inline constexpr int notice_colours = 218;
inline constexpr int dialog_frame_colours = 220;
}  // namespace parameter_offset

}  // namespace vrn
