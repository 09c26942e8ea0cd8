// One row of a form's field table (FieldDef) and a form as a run of rows
// in a table array (FormDef).
//
// Field tables are constant data of their module, each row written with
// designated initialisers in the members' order: row, column, the four
// links, required, length, type letter, help number, the buffers and texts,
// and the numeric value; a member a row leaves out keeps its default
// (not required, no buffers, empty texts).  The table lives
// in memory only; it is never written to a file.  The links are indices
// into the same array (a field with nothing in a direction names itself),
// and one array may hold several forms with indices running on across them.
//
// A text member that a field does not need points to an empty text; the
// field editor also treats an empty pointer as an empty text.
#pragma once

#include <cstdint>

namespace vrn {

struct FieldDef {
  int16_t row = 0;         // screen row of the field, 0 to 24
  int16_t column = 0;      // screen column of the field's first cell
  int16_t up_link = 0;     // field reached by moving up
  int16_t right_link = 0;  // field reached by moving right
  int16_t down_link = 0;   // field reached by moving down; also the next field after Enter
  int16_t left_link = 0;   // field reached by moving left
  int16_t required = 0;    // 1: may not be left empty (except with Esc)
  uint16_t length = 0;     // text buffer size including the NUL: length - 1 cells
  uint16_t type_letter = 0;  // low byte the type letter, high byte 0
  int16_t help_number = 0;   // help page shown by F1
  char* value_text = nullptr;     // at least `length` bytes; receives the edited text
  char* initial_value = nullptr;  // text shown and edited on entry; filled by the driver
  const char* mask_text = "";       // picture for types D and P; punctuation typed automatically
  const char* position_types = "";  // type P: one type letter per position
  const char* allowed_codes = "";   // type C: the characters accepted
  const char* maximum = "";         // types I, N, M, R: largest value as text; empty: no bound
  const char* minimum = "";         // types I, N, M, R: smallest value as text; empty: no bound
  const char* prompt = "";          // shown centred on the message line during the edit
  double numeric_value = 0.0;       // types I, N, M, R: the value after editing
};

// A form: `row_count` rows of `table` from index `first_row`.
struct FormDef {
  FieldDef* table = nullptr;
  int16_t first_row = 0;
  int16_t row_count = 0;
};

// The type letters of member `type_letter`.
namespace field_type {
inline constexpr uint16_t free_text = 'A';
inline constexpr uint16_t code = 'B';         // letters and digits, upper case
inline constexpr uint16_t choice = 'C';       // one character of allowed_codes
inline constexpr uint16_t date = 'D';         // date in the configured order, with a picture
inline constexpr uint16_t upper_text = 'E';   // forced to upper case
inline constexpr uint16_t unsigned_integer = 'I';
inline constexpr uint16_t decimal = 'M';      // optional minus, one decimal point
inline constexpr uint16_t integer = 'N';      // optional minus, thousands separators
inline constexpr uint16_t pictured = 'P';     // each position typed by position_types
inline constexpr uint16_t right_aligned = 'R';  // unsigned integer shown right-aligned
inline constexpr uint16_t ticker = 'T';
inline constexpr uint16_t upper_case = 'U';
}  // namespace field_type

}  // namespace vrn
