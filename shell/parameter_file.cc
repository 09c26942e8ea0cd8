// Reading and writing the parameter record for the shell.
#include "shell/parameter_file.h"

#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/frame/parameter_record.h"

namespace vrn::shell {

namespace off = parameter_offset;

int16_t read_parameter_record(uint8_t* record, bool quiet) {
  std::memset(record, 0, kParameterRecordSize);
  const host::FileResult open_result = host::dos_open(kParameterFileName, host::OpenMode::read);
  const int16_t handle = open_result.handle();
  const int16_t opened = check_open(open_result, kParameterFileName, quiet ? 1 : 0);
  if (opened != 0) return opened;
  const int32_t read = read_page(handle, 1, record);
  const int16_t closed = close_checked(handle);
  if (read < 0) return 1;
  return closed;
}

int16_t write_parameter_record(const uint8_t* record) {
  const host::FileResult open_result = host::dos_exists(kParameterFileName)
                                           ? host::dos_open(kParameterFileName, host::OpenMode::read_write)
                                           : host::dos_create(kParameterFileName);
  const int16_t handle = open_result.handle();
  const int16_t opened = check_open(open_result, kParameterFileName, 0);
  if (opened != 0) return opened;
  const int16_t written = write_page(handle, 1, record);
  const int16_t closed = close_checked(handle);
  return written != 0 ? written : closed;
}

void put_current_date(uint8_t* record, DayNumber d) {
  // The loader subtracts 256 from a word whose high byte is 0x80 or more;
  // store such days 256 higher so that they read back as themselves (the
  // days -256 to -1, in 1979, cannot be stored at all).
  const auto word = static_cast<uint16_t>(d);
  const uint16_t stored = word >= 0x8000 ? static_cast<uint16_t>(word + 256u) : word;
  put_word_le(record, off::current_date, stored);
}

void fill_default_parameter_record(uint8_t* record, DayNumber current_date) {
  std::memset(record, 0, kParameterRecordSize);
  put_current_date(record, current_date);
  record[off::screen_mode_code] = 0;  // 80-column colour text
  for (int p = 0; p < off::path_count; ++p)
    put_text_padded(record, off::first_path + p * off::path_width, kDefaultDataPaths[p],
                    off::path_width);
  std::memcpy(record + off::date_order, "MDY/", 4);
  std::memcpy(record + off::graphics_board, "VGA", 3);
  std::memcpy(record + off::printer_type, "OTH", 3);
  record[off::printer_check] = 'N';
  record[off::default_storage_type] = 'D';
  record[off::default_display_type] = 'D';

  // Colour numbers, foreground then background: white on blue screens,
  // yellow values, black on grey while editing, cyan frames, black on cyan
  // dialogs with white frames.
  constexpr uint8_t kColours[off::colour_count] = {
      15, 1,                          // 200 screen
      7, 1, 7, 1, 7, 1, 7,            // 202-208 not used by the modules
      14, 1,                          // 209 field
      0, 7,                           // 211 input
      11, 1, 15,                      // 213 window frame, background, title
      0, 3,                           // 216 dialog text
      14, 3,                          // 218 notice
      15, 3,                          // 220 dialog frame
      7, 1, 7, 1, 7, 1, 7, 1, 7, 1, 7, 1, 7,  // 222-234 not used by the modules
  };
  std::memcpy(record + off::colours, kColours, sizeof kColours);
}

}  // namespace vrn::shell
