// The Settings screen of the shell.
#include "shell/settings_screen.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "shell/parameter_file.h"
#include "shell/shell_dialogs.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/durability_setting.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/forms/field_moves.h"
#include "vrnlib/frame/parameter_form.h"
#include "vrnlib/frame/parameter_record.h"
#include "vrnlib/help/help.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn::shell {

namespace {

namespace off = parameter_offset;

static_assert(links_inside(kParameterForm));

struct ItemPlace {
  int offset;
  int width;
  const char* label;
};
constexpr ItemPlace kItems[kParameterFormRows] = {
    {off::first_path + 0 * off::path_width, off::path_width, "Market data path"},
    {off::first_path + 1 * off::path_width, off::path_width, "Ticker data path"},
    {off::first_path + 2 * off::path_width, off::path_width, "Option data path"},
    {off::first_path + 3 * off::path_width, off::path_width, "Group/sector data path"},
    {off::first_path + 4 * off::path_width, off::path_width, "Profit manager data path"},
    {off::first_path + 5 * off::path_width, off::path_width, "Report files path"},
    {off::date_order + 0, 1, "First date part (M, D, Y)"},
    {off::date_order + 1, 1, "Second date part"},
    {off::date_order + 2, 1, "Third date part"},
    {off::date_delimiter, 1, "Date delimiter (/ or .)"},
    {off::graphics_board, 3, "Graphics board type"},
    {off::printer_type, 3, "Printer type"},
    {off::printer_check, 1, "Check printer before printing"},
    {off::default_storage_type, 1, "Storage type of new tickers"},
    {off::default_display_type, 1, "Display type of new tickers"},
};

// The form: the fifteen parameter items and, after the last of them, the
// durability of changes from VRN.CFG (Down on the display type reaches it;
// Enter there saves, as it does on the display type).
constexpr int kDurabilityRow = kParameterFormRows;
constexpr int kSettingsRows = kParameterFormRows + 1;
constexpr char kDurabilityLabel[] = "Durability";
constexpr int16_t kDurabilityLabelColumn = 46;

constexpr std::array<FieldDef, kSettingsRows> settings_form() {
  std::array<FieldDef, kSettingsRows> form{};
  for (int row = 0; row < kParameterFormRows; ++row) form[row] = kParameterForm[row];
  form[kDurabilityRow - 1].down_link = kDurabilityRow;
  form[kDurabilityRow] = {.row = 11, .column = 58, .up_link = kDurabilityRow - 1,
                          .right_link = kDurabilityRow, .down_link = kDurabilityRow,
                          .left_link = kDurabilityRow - 1, .required = 1, .length = 8,
                          .type_letter = 'U', .help_number = 0,
                          .prompt = "PROCESS: files kept whole if a program stops; POWER: also if the power fails."};
  return form;
}
constexpr std::array<FieldDef, kSettingsRows> kSettingsForm = settings_form();
static_assert(links_inside(kSettingsForm));

// The durability item's text as the form shows it.
const char* durability_item(host::Durability durability) {
  return durability == host::Durability::process ? "PROCESS" : "POWER";
}

constexpr const char* kBoards[] = {"CGA", "CGC", "EGA", "VGA", "HER"};
constexpr const char* kPrinters[] = {"OTH", "P24", "HPL", "HPD"};

bool is_one_of(const char* text, const char* const* list, int count) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(text, list[i]) == 0) return true;
  return false;
}

// Makes every missing directory of a DOS path; true when it exists after.
bool make_directories(const char* path) {
  std::string dir(path);
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  if (dir.empty() || host::dos_is_directory(dir)) return true;
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '\\' && dir[i] != '/') continue;
    const std::string part = dir.substr(0, i);
    if (part.size() == 2 && part[1] == ':') continue;  // a drive letter
    if (!host::dos_is_directory(part) && !host::dos_mkdir(part).ok()) return false;
  }
  return host::dos_is_directory(dir);
}

void draw_settings_screen(FieldDef* form) {
  const Settings& s = settings;
  clear_screen_coloured(s.screen_colours);
  draw_box(0, 22, 0, 79, 3, s.window_colours.frame_foreground, s.window_colours.background,
           s.window_colours.title_foreground, " Settings ");
  scroll_window(0, s.screen_colours.foreground, s.screen_colours.background, 1, 1, 21, 78, 0);
  write_text_at(2, 4, s.screen_colours, "Data directories");
  write_text_at(10, 4, s.screen_colours, "Dates");
  write_text_at(16, 4, s.screen_colours, "Printing and new tickers");
  // The durability is no date setting: a group of its own beside the dates.
  write_text_at(10, kDurabilityLabelColumn - 2, s.screen_colours, "Data safety");
  for (int row = 0; row < kParameterFormRows; ++row) {
    write_text_at(form[row].row, 6, s.screen_colours, kItems[row].label);
    show_field_value(form[row].row, form[row].column, s.field_colours.foreground,
                     s.field_colours.background, form[row].length, "", form[row].initial_value);
  }
  const FieldDef& durability = form[kDurabilityRow];
  write_text_at(durability.row, kDurabilityLabelColumn, s.screen_colours, kDurabilityLabel);
  show_field_value(durability.row, durability.column, s.field_colours.foreground,
                   s.field_colours.background, durability.length, "", durability.initial_value);
  write_text_at(23, 2, s.screen_colours,
                "Enter on the last item or Ctrl-End saves.  Esc leaves without saving.");
}

}  // namespace

bool durability_of_item(const char* text, host::Durability* durability) {
  std::string word(text);
  while (!word.empty() && word.back() == ' ') word.pop_back();
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (word == "POWER") *durability = host::Durability::power;
  else if (word == "PROCESS") *durability = host::Durability::process;
  else return false;
  return true;
}

SettingsCheck check_parameter_items(char* const* items) {
  for (int row = 0; row < kParameterPathRows; ++row)
    if (!make_directories(items[row])) return {row, "That directory does not exist and cannot be created."};
  char letters[4] = {};
  for (int i = 0; i < 3; ++i) {
    items[6 + i][0] = static_cast<char>(std::toupper(static_cast<unsigned char>(items[6 + i][0])));
    letters[i] = items[6 + i][0];
  }
  for (int i = 0; i < 3; ++i) {
    const char wanted = "MDY"[i];
    if (std::strchr(letters, wanted) == nullptr) return {6, "The date order needs M, D and Y once each."};
  }
  if (items[9][0] != '/' && items[9][0] != '.') return {9, "The date delimiter is '/' or '.'."};
  if (!is_one_of(items[10], kBoards, 5)) return {10, "Graphics board types are CGA, CGC, EGA, VGA and HER."};
  if (!is_one_of(items[11], kPrinters, 4)) return {11, "Printer types are OTH, P24, HPL and HPD."};
  items[12][0] = static_cast<char>(std::toupper(static_cast<unsigned char>(items[12][0])));
  if (items[12][0] != 'Y' && items[12][0] != 'N') return {12, "The printer check is Y or N."};
  for (int row = 13; row <= 14; ++row)
    if (items[row][0] == '\0' || std::strchr("FID4", items[row][0]) == nullptr)
      return {row, "Price types are F, I, D and 4."};
  return {};
}

void put_parameter_items(uint8_t* record, const char* const* items, const char* const* shown) {
  for (int row = 0; row < kParameterFormRows; ++row) {
    if (std::strcmp(items[row], shown[row]) == 0) continue;
    put_text_padded(record, kItems[row].offset, items[row], kItems[row].width);
  }
}

bool run_settings_screen() {
  uint8_t record[kParameterRecordSize];
  if (read_parameter_record(record, false) != 0) return false;

  FieldDef form[kSettingsRows];
  std::memcpy(static_cast<void*>(form), kSettingsForm.data(), sizeof form);
  allocate_field_buffers(form, kSettingsRows);
  char shown[kParameterFormRows][off::path_width + 1] = {};
  char* items[kParameterFormRows];
  const char* shown_items[kParameterFormRows];
  for (int row = 0; row < kParameterFormRows; ++row) {
    // The form shows length - 1 characters (29 of a 30-character path);
    // an item is compared with what was shown, so an untouched long path
    // is never written back cut.
    get_text(record, kItems[row].offset, shown[row], kItems[row].width);
    shown[row][form[row].length - 1] = '\0';
    std::memcpy(form[row].initial_value, shown[row], std::strlen(shown[row]) + 1);
    std::memcpy(form[row].value_text, shown[row], std::strlen(shown[row]) + 1);
    items[row] = form[row].value_text;
    shown_items[row] = shown[row];
  }
  const host::Durability durability = read_durability_setting();
  {
    const char* text = durability_item(durability);
    std::memcpy(form[kDurabilityRow].initial_value, text, std::strlen(text) + 1);
    std::memcpy(form[kDurabilityRow].value_text, text, std::strlen(text) + 1);
  }
  draw_settings_screen(form);
  // F1 explains each item from the library's own message file.
  set_help_file_name("VRNLIB.MSG");
  show_help(0);

  bool saved = false;
  int current = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    FieldDef& field = form[current];
    uint16_t key = 0;
    const bool extended = edit_field(&field, &key) != 0;
    std::memcpy(field.initial_value, field.value_text, field.length);
    if (!extended && key == keys::esc) break;
    const bool save = (extended && key == keys::ctrl_end) ||
                      (!extended && key == keys::enter && current >= kParameterFormRows - 1);
    if (save) {
      const SettingsCheck check = check_parameter_items(items);
      if (check.row >= 0) {
        error_beep();
        show_notice(" SETTINGS ", check.message);
        current = check.row;
        continue;
      }
      host::Durability chosen = durability;
      if (!durability_of_item(form[kDurabilityRow].value_text, &chosen)) {
        error_beep();
        show_notice(" SETTINGS ", "Durability is PROCESS or POWER.");
        current = kDurabilityRow;
        continue;
      }
      put_parameter_items(record, items, shown_items);
      // The parameter file and the durability setting are saved together;
      // the setting file is written only when it changed.
      PackageChange change;
      change.begin();
      saved = write_parameter_record(record) == 0;
      if (saved && chosen != durability) saved = write_durability_setting(chosen) == 0;
      if (!saved) break;  // the change is abandoned: both files as they were
      if (const int error = change.commit(); error != 0) {
        report_change_failure(error, "QORPARMS.IDX");
        saved = false;
        break;
      }
      host::set_change_durability(chosen);
      break;
    }
    // PgUp goes up as Up does; every other key goes on by the down link.
    FieldMove move = field_move_of(extended ? 1 : 0, key);
    if (extended && key == keys::page_up) move = FieldMove::up;
    else if (move != FieldMove::up && move != FieldMove::left && move != FieldMove::right)
      move = FieldMove::down;
    current = next_field(form, static_cast<int16_t>(current), move);
  }
  show_help(-1);
  free_field_buffers(form, kSettingsRows);
  return saved;
}

}  // namespace vrn::shell
