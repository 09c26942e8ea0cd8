// load_settings: the parameter file into Settings.
#include "vrnlib/frame/load_settings.h"

#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/frame/parameter_form.h"
#include "vrnlib/frame/parameter_record.h"

namespace vrn {

namespace {

namespace off = parameter_offset;

constexpr int16_t kFirstFileHandle = 5;  // 0 to 4 are DOS's standard devices

// Where each of the fifteen items lies in the record and how much of it is
// copied.
struct ItemSource {
  int offset;
  int maximum;
};
constexpr ItemSource kItemSources[kParameterFormRows] = {
    {off::first_path + 0 * off::path_width, off::path_width},
    {off::first_path + 1 * off::path_width, off::path_width},
    {off::first_path + 2 * off::path_width, off::path_width},
    {off::first_path + 3 * off::path_width, off::path_width},
    {off::first_path + 4 * off::path_width, off::path_width},
    {off::first_path + 5 * off::path_width, off::path_width},
    {off::date_order + 0, 1},
    {off::date_order + 1, 1},
    {off::date_order + 2, 1},
    {off::date_delimiter, 1},
    {off::graphics_board, 3},
    {off::printer_type, 3},
    {off::printer_check, 1},
    {off::default_storage_type, 1},
    {off::default_display_type, 1},
};

static_assert([] {
  for (int row = 0; row < kParameterFormRows; ++row)
    if (kItemSources[row].maximum + 1 > parameter_item_buffer_size(row)) return false;
  return true;
}());

// True when every character of the item is one the settings form lets a
// user type (codes 32 to 126).  Any other byte means a damaged record.
bool is_typed_path(const char* item) {
  for (const char* c = item; *c != '\0'; ++c)
    if (static_cast<unsigned char>(*c) < ' ' || static_cast<unsigned char>(*c) > '~') return false;
  return true;
}

// Copies the item into a path member and ends it with "\".  The member
// holds 31 characters and the terminator, so a full 30-character item
// still has room for the "\".  An empty item, and a damaged one, leave
// the member empty: files are then looked for in the package directory
// itself.  A lone "\" would name the root of the whole file system here,
// so a zeroed record would make the modules create their lists there.
void set_path(char* path, const char* item) {
  std::memset(path, 0, sizeof(Settings::market_data_path));
  if (!is_typed_path(item)) return;
  std::strncpy(path, item, off::path_width);
  const size_t length = std::strlen(path);
  if (length > 0 && path[length - 1] != '\\') path[length] = '\\';
}

void set_copy(char* member, size_t member_size, const char* item) {
  std::memset(member, 0, member_size);
  std::strncpy(member, item, member_size - 1);
}

ColourPair colour_pair_at(const uint8_t* record, int offset) {
  return ColourPair{record[offset], record[offset + 1]};
}

}  // namespace

void load_settings_from_record(const uint8_t* record) {
  char* items[kParameterFormRows];
  for (int row = 0; row < kParameterFormRows; ++row)
    items[row] = static_cast<char*>(
        allocate_cleared(1, static_cast<uint16_t>(parameter_item_buffer_size(row)), 0));

  Settings& s = settings;
  s.current_date = get_word_biased(record, off::current_date);
  s.screen_mode_code = record[off::screen_mode_code];
  std::memcpy(s.colour_bytes, record + off::colours, off::colour_count);
  s.screen_colours = colour_pair_at(record, off::screen_colours);
  s.field_colours = colour_pair_at(record, off::field_colours);
  s.input_colours = colour_pair_at(record, off::input_colours);
  s.window_colours = WindowColours{record[off::window_colours], record[off::window_colours + 1],
                                   record[off::window_colours + 2]};
  s.dialog_text_colours = colour_pair_at(record, off::dialog_text_colours);
  s.notice_colours = colour_pair_at(record, off::notice_colours);
  s.dialog_frame_colours = colour_pair_at(record, off::dialog_frame_colours);

  for (int row = 0; row < kParameterFormRows; ++row)
    get_text(record, kItemSources[row].offset, items[row], kItemSources[row].maximum);

  char* paths[off::path_count] = {s.market_data_path,        s.ticker_data_path,
                                  s.option_data_path,        s.group_sector_data_path,
                                  s.profit_manager_data_path, s.report_files_path};
  for (int p = 0; p < off::path_count; ++p) set_path(paths[p], items[p]);

  // An order letter or delimiter that is NUL ends date_order there.
  std::memset(s.date_order, 0, sizeof s.date_order);
  for (int i = 0; i < 4; ++i) s.date_order[i] = items[6 + i][0];

  set_copy(s.graphics_board, sizeof s.graphics_board, items[10]);
  set_copy(s.printer_type, sizeof s.printer_type, items[11]);
  if (items[12][0] == 'Y' || items[12][0] == 'y') s.printer_check = 1;
  set_copy(s.default_storage_type, sizeof s.default_storage_type, items[13]);
  set_copy(s.default_display_type, sizeof s.default_display_type, items[14]);

  for (char* item : items) release_memory(item, 0);
}

ParameterFileState parameter_file_state() {
  const host::FileResult open_result = host::dos_open(kParameterFileName, host::OpenMode::read);
  const int16_t handle = open_result.handle();
  if (handle < kFirstFileHandle) {
    // Any other open failure is the loader's to report.
    const bool missing = open_result.error == host::kDosErrorNotFound;
    return missing ? ParameterFileState::missing : ParameterFileState::record;
  }
  uint8_t record[kParameterRecordSize] = {};
  const int32_t read = read_page(handle, 1, record);
  close_checked(handle);
  if (read < 0) return ParameterFileState::record;
  for (const uint8_t byte : record)
    if (byte != 0) return ParameterFileState::record;
  return ParameterFileState::empty;
}

int16_t load_settings() {
  const host::FileResult open_result = host::dos_open(kParameterFileName, host::OpenMode::read_write);
  const int16_t handle = open_result.handle();
  const int16_t opened = check_open(open_result, kParameterFileName, 0);
  if (opened != 0) return opened;

  // Cleared first, so that a short file reads as if padded with zeros.
  uint8_t record[kParameterRecordSize] = {};
  if (read_page(handle, 1, record) > 0) load_settings_from_record(record);
  return close_checked(handle);
}

}  // namespace vrn
