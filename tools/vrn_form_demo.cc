// vrn-form-demo: a small data-entry form for trying the field editor in a
// real terminal: one field of each kind (free text, code, ticker symbol,
// date, integer with separators, decimal, bounded count, right-aligned
// number, yes/no choice), each with its own help page on F1.
//
// Up and Down (and Enter) move between the fields through their links; the
// line under the form shows how the last field was left: the key, the
// stored text and the numeric value.  Esc leaves.
//
// The help pages are written at start into "FORMDEMO.MSG" in the current
// directory and the file is removed again at the end.
//
//   vrn-form-demo, vrn-form-demo --help, vrn-form-demo --version
#include <cstdio>
#include <cstring>

#include "host/dos_files.h"
#include "host/program.h"
#include "host/terminal.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/forms/field_moves.h"
#include "vrnlib/frame/program_info.h"
#include "vrnlib/help/help.h"
#include "vrnlib/help/message_writer.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace {

constexpr vrn::ProgramInfo kInfo{
    "vrn-form-demo",
    "usage: vrn-form-demo\n"
    "       vrn-form-demo --help | --version\n"
    "A small data-entry form with one field of each kind (text, code, ticker\n"
    "symbol, date, integer, decimal, count, right-aligned number, yes/no), for\n"
    "trying the field editor: Up, Down and Enter move between the fields, F1 shows\n"
    "a field's help, Esc leaves.  It writes its help pages to FORMDEMO.MSG in the\n"
    "current directory and removes the file at the end; it reads and writes no\n"
    "other file.  It needs a terminal of at least 80x25 whose type (TERM) this\n"
    "system knows.\n"};

constexpr const char* kHelpFile = "FORMDEMO.MSG";
// The nine fields take rows 4 to 12, one row each. The status uses rows 17 and 18, so the form has
// room for four more fields before it reaches them.
constexpr int16_t kFirstRow = 4;
constexpr int16_t kFieldColumn = 30;
constexpr int16_t kStatusRow = 17;

// The initializers below name their members and must keep this order, as C++ requires. Limits,
// codes and initial text default to empty strings, so a row that leaves them out still passes
// valid pointers on to the field table.
struct DemoField {
  const char* label;
  char type;
  uint16_t length;
  int16_t required = 0;
  const char* allowed = "";
  const char* maximum = "";
  const char* minimum = "";
  const char* prompt;
  const char* initial = "";
  // The first two lines go onto the help page; the third is left empty in every row and is not
  // written.
  const char* help[3];
};

// One field of each kind, top to bottom.
constexpr DemoField kDemoFields[] = {
    {.label = "Name (A)", .type = 'A', .length = 21,
     .prompt = "Type a name; Ctrl-Left and Ctrl-Right move by words",
     .help = {"Free text: any printable character.", "Ins switches insert mode.", ""}},
    {.label = "Account code (B)", .type = 'B', .length = 7, .prompt = "Letters and digits only",
     .help = {"A code of letters and digits,", "shown in upper case.", ""}},
    {.label = "Ticker symbol (T)", .type = 'T', .length = 9,
     .prompt = "Ticker symbol, e.g. IBM, BRK-B, #ABC",
     .help = {"Letters and digits; # or $ in front;", "at most two after a -, one after an @.",
              ""}},
    {.label = "Date (D)", .type = 'D', .length = 9, .prompt = "Date as month, day, year",
     .help = {"Type the digits only: the delimiters", "are typed for you. 00 is the year 2000.",
              ""}},
    {.label = "Shares (N)", .type = 'N', .length = 12, .maximum = "999999999",
     .prompt = "Whole number, may be negative",
     .help = {"A whole number with an optional minus;", "shown with thousands separators.", ""}},
    {.label = "Price (M)", .type = 'M', .length = 12, .prompt = "Decimal number",
     .help = {"Digits, one decimal point and an", "optional leading minus.", ""}},
    {.label = "Count 1-99 (I)", .type = 'I', .length = 4, .maximum = "99", .minimum = "1",
     .prompt = "Count from 1 to 99",
     .help = {"Values above 99 become 99,", "values below 1 become 1.", ""}},
    {.label = "Rank (R)", .type = 'R', .length = 6, .prompt = "Number shown right-aligned",
     .help = {"Digits only; shown right-aligned", "when the field is left.", ""}},
    {.label = "Active (C)", .type = 'C', .length = 2, .required = 1, .allowed = "YNyn",
     .prompt = "Y or N", .initial = "N",
     .help = {"Y or N. This field may not be left", "empty (except with Esc).", ""}},
};
// The field table, the links and the help pages are all sized from this count, so a new row above
// needs no other change to be shown and reached.
constexpr int16_t kFieldCount = static_cast<int16_t>(std::size(kDemoFields));

// Fills in the settings by hand, since the demo loads no settings file. It has to run before
// anything is drawn, because the drawing functions here take their colours from these settings.
void set_demo_colours() {
  vrn::Settings& s = vrn::settings;
  s.screen_colours = {7, 0};
  s.field_colours = {15, 1};
  s.input_colours = {0, 7};
  s.window_colours = {15, 1, 14};
  s.dialog_text_colours = {0, 3};
  s.notice_colours = {14, 1};
  s.dialog_frame_colours = {15, 3};
  // Month, day, year, with a slash as the delimiter.
  std::strcpy(s.date_order, "MDY/");
}

// Writes the help page of each field (message number = field number + 1).
bool write_help_file() {
  int16_t handle = host::dos_create(kHelpFile).handle();
  // Handles 0 to 4 are the standard devices of DOS, so a file that was really created has 5 or
  // more.
  if (handle < 5) return false;
  bool ok = vrn::start_message_file(handle) == 0;
  // The first failed write ends the loop through ok, and the file is still closed below. The
  // caller then runs the form without help.
  for (int16_t i = 0; ok && i < kFieldCount; ++i) {
    char heading[64];
    // The empty string padded to 16 places and the space after it put the label at the 18th
    // position of the line, which moves the heading towards the middle of the window.
    std::snprintf(heading, sizeof heading, "%16s %s ", "", kDemoFields[i].label);
    const char* lines[4] = {heading, kDemoFields[i].help[0], kDemoFields[i].help[1], ""};
    // The heading and two help lines are written; the fourth entry of the array is not counted.
    int16_t count = 3;
    vrn::MessageWindow window{14, 19, 20, 62, 2};
    ok = vrn::write_message_lines(handle, static_cast<int16_t>(i + 1), window, lines, count) == 0;
  }
  host::dos_close(handle);
  return ok;
}

// Turns the demo rows into the editor's table, which must have room for kFieldCount entries. Each
// assignment replaces the whole entry, text buffers included, so this has to come before the
// buffers are allocated.
void build_field_table(vrn::FieldDef* table) {
  for (int16_t i = 0; i < kFieldCount; ++i) {
    const DemoField& d = kDemoFields[i];
    table[i] = {.row = static_cast<int16_t>(kFirstRow + i),
                .column = kFieldColumn,
                .up_link = i > 0 ? static_cast<int16_t>(i - 1) : i,
                .right_link = i,
                .down_link = i + 1 < kFieldCount ? static_cast<int16_t>(i + 1) : i,
                .left_link = i,
                .required = d.required,
                .length = d.length,
                .type_letter = static_cast<uint8_t>(d.type),
                .help_number = static_cast<int16_t>(i + 1),
                .allowed_codes = d.allowed,
                .maximum = d.maximum,
                .minimum = d.minimum,
                .prompt = d.prompt};
  }
}

// Shows the fields with their initial values, so the buffers must be allocated and filled before
// it is called.
void draw_form(vrn::FieldDef* table) {
  vrn::clear_screen_coloured(vrn::settings.screen_colours);
  const vrn::WindowColours& w = vrn::settings.window_colours;
  vrn::draw_box(1, 15, 2, 77, 3, w.frame_foreground, vrn::settings.screen_colours.background,
                w.title_foreground, " Form Demo ");
  for (int16_t i = 0; i < kFieldCount; ++i) {
    vrn::write_text_at(table[i].row, 6, vrn::settings.screen_colours, kDemoFields[i].label);
    const vrn::ColourPair fc = vrn::settings.field_colours;
    vrn::show_field_value(table[i].row, table[i].column, fc.foreground, fc.background,
                          table[i].length, "", table[i].initial_value);
  }
  vrn::write_text_at(2, 6, vrn::settings.screen_colours,
                     "Up/Down/Enter: next field   F1: help   Esc: leave");
}

void show_status(const vrn::FieldDef& f, uint16_t key, int16_t extended) {
  char line[81];
  // A long stored text is cut to the 80 characters that the line can hold.
  std::snprintf(line, sizeof line, "Left with key %u%s; stored \"%s\"", key,
                extended ? " (extended)" : "", f.value_text);
  vrn::set_cursor(kStatusRow, 0);
  // The whole row is blanked first, since a shorter message would otherwise leave the end of the
  // previous one on the screen.
  vrn::write_cells(80, ' ', vrn::settings.screen_colours);
  vrn::write_text_at(kStatusRow, 2, vrn::settings.screen_colours, line);
  char number[81] = "";
  // Only these four types show a number. For the others the text stays empty, and the second
  // status row is just cleared.
  if (f.type_letter == 'I' || f.type_letter == 'N' || f.type_letter == 'M' || f.type_letter == 'R') {
    std::snprintf(number, sizeof number, "numeric value %.2f", f.numeric_value);
  }
  vrn::set_cursor(kStatusRow + 1, 0);
  vrn::write_cells(80, ' ', vrn::settings.screen_colours);
  vrn::write_text_at(kStatusRow + 1, 2, vrn::settings.screen_colours, number);
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version requests are answered before the terminal is started, so they also work where
  // no usable terminal exists. The exit code is 2 for wrong arguments and 1 when the terminal
  // refuses to start.
  if (vrn::answer_info_request(kInfo, argc, argv)) return 0;
  if (argc > 1) {
    std::fputs(kInfo.usage, stderr);
    return 2;
  }
  host::set_program_path(argv[0]);
  if (!host::start_terminal()) {
    std::fprintf(stderr, "vrn-form-demo: %s\n", host::start_refusal().c_str());
    return 1;
  }
  set_demo_colours();
  const bool have_help = write_help_file();
  vrn::set_help_file_name(kHelpFile);
  // The pages are numbered from 1, so 0 here and -1 at the end ask for no page; the two calls
  // enclose the time in which F1 may be used.
  if (have_help) vrn::show_help(0);

  vrn::FieldDef table[kFieldCount];
  build_field_table(table);
  // The order matters: the table is built, then gets its buffers, and only then can the initial
  // texts be copied into them.
  vrn::allocate_field_buffers(table, kFieldCount);
  for (int16_t i = 0; i < kFieldCount; ++i) {
    std::strcpy(table[i].initial_value, kDemoFields[i].initial);
  }
  draw_form(table);

  int16_t current = 0;
  for (;;) {
    vrn::FieldDef& f = table[current];
    uint16_t key = 0;
    const int16_t extended = vrn::edit_field(&f, &key);
    // What was typed becomes the initial value, so coming back to the field starts from it and not
    // from the text the form began with.
    std::strcpy(f.initial_value, f.value_text);
    show_status(f, key, extended);
    // An extended key may carry the same number as a plain one, so both parts are checked. The
    // test follows the status line, which therefore shows the field left with Esc too.
    if (!extended && key == vrn::keys::esc) break;
    // Up, PgUp and Left go to the field above; every other key to the one
    // below, and from the last field round to the first.
    const vrn::FieldMove move = vrn::field_move_of(extended, key);
    if (move == vrn::FieldMove::up || move == vrn::FieldMove::left ||
        (extended && key == vrn::keys::page_up)) {
      current = vrn::next_field(table, current, vrn::FieldMove::up);
    } else {
      // A result equal to the current field means the end was reached: from field 8 the link leads
      // to 8 again, and the form goes on at field 0. Upwards there is no such turn, so field 0
      // stays where it is.
      const int16_t below = vrn::next_field(table, current, vrn::FieldMove::down);
      current = below == current ? 0 : below;
    }
  }

  vrn::free_field_buffers(table, kFieldCount);
  // Help is ended before its file is deleted, and the file is deleted only if it was written
  // completely.
  vrn::show_help(-1);
  if (have_help) host::dos_delete(kHelpFile);
  vrn::clear_screen();
  host::exit_program(0);
}
