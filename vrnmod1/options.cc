// Option information of an optionable ticker: the form over fields 11 to
// 16, the check that an option base belongs to one ticker, the option data
// file header written when the ticker is stored, and the deletion of the
// ticker's option files.  File bytes go through the byte-field helpers;
// every open, read, write and close through the checked block layer.
#include "vrnmod1/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/help/help.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/prices/date_words.h"
#include "vrnlib/prices/price_files.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"
#include "vrnmod1/ticker_record.h"

namespace vrnmod1 {

using vrn::DayNumber;
using vrn::FieldDef;
using vrn::settings;

namespace {

// Widths of TickerRecord fields 0 to 16; each buffer holds width + 1 bytes.
constexpr int kTickerFieldWidths[17] = {0, 8, 35, 1, 1, 1, 2, 6, 1, 1, 8, 3, 8, 5, 3, 8, 1};

constexpr int kFormFields = 6;
constexpr int kFirstOptionField = kOptionBaseField;  // form field i edits ticker field 11 + i
constexpr int kPathSize = 80;
constexpr int kWorkSize = 12;

// The option information form.
constexpr FieldDef kOptionForm[kFormFields] = {
    {.row = 13, .column = 12, .up_link = 0, .right_link = 1, .down_link = 0, .left_link = 0,
     .required = 1, .length = 4, .type_letter = 'U', .help_number = 22,
     .prompt = "Enter symbol base of options, F1 for help, or ESCape to exit."},
    {.row = 13, .column = 20, .up_link = 1, .right_link = 2, .down_link = 1, .left_link = 1,
     .length = 9, .type_letter = 'D', .help_number = 23,
     .prompt = "Enter stock dividend date, F1 for help, or ESCape to exit."},
    {.row = 13, .column = 30, .up_link = 2, .right_link = 3, .down_link = 2, .left_link = 1,
     .length = 6, .type_letter = 'M', .help_number = 24, .maximum = "99999", .minimum = "0",
     .prompt = "Enter annual dividend amount, F1 for help, or ESCape to exit."},
    {.row = 13, .column = 41, .up_link = 3, .right_link = 4, .down_link = 3, .left_link = 2,
     .length = 4, .type_letter = 'N', .help_number = 25, .maximum = "999", .minimum = "0",
     .prompt = "Enter volatility percentage, F1 for help, or ESCape to exit."},
    {.row = 13, .column = 54, .up_link = 4, .right_link = 5, .down_link = 4, .left_link = 3,
     .required = 1, .length = 9, .type_letter = 'D', .help_number = 26,
     .prompt = "Enter first option data date, F1 for help, or ESCape to exit."},
    {.row = 13, .column = 64, .up_link = 5, .right_link = 5, .down_link = 5, .left_link = 4,
     .required = 1, .length = 2, .type_letter = 'C', .help_number = 27, .allowed_codes = "HC",
     .prompt = "Enter (H)istory or (C)urrent file type, F1 for help, or ESCape to exit."},
};
constexpr int kBaseIndex = 0, kDividendDateIndex = 1, kDividendIndex = 2, kVolatilityIndex = 3,
              kFirstDateIndex = 4, kTypeIndex = 5;

constexpr int16_t kWindowTop = 8, kWindowLeft = 10, kWindowBottom = 15, kWindowRight = 69;
constexpr char kHeadingRow9[] = "base    dividend  annual div              start     type";
constexpr char kHeadingIndex[] = "symbol  date      yield      volatility   date      code";
constexpr char kHeadingStock[] = "symbol  date      amount     volatility   date      code";
constexpr int16_t kOptionsFlagRow = 21, kOptionsFlagColumn = 66;
constexpr int16_t kZeroVolatilityHelp = 37;
constexpr int16_t kDaysKeptBack = 365;

// The two questions.
struct QuestionText {
  const char* title;
  struct Line {
    int16_t row, column;
    const char* text;
  } lines[4];
  int16_t help;
  const char* prompt;
};
constexpr QuestionText kQuestions[2] = {
    {.title = " ERASE OPTION DATA ",
     .lines = {{10, 14, "Warning...by pressing the CTRL_BACKSPACE keys you have"},
               {11, 14, "requested to delete all option data files associated  "},
               {12, 14, "with this ticker?"},
               {14, 12, "Are you sure you want to delete the option data files?"}},
     .help = 1,
     .prompt = "Enter (Y)es or (N)o to erase option data files."},
    {.title = " WARNING ",
     .lines = {{10, 14, "Warning...by changing the file status from Historical"},
               {11, 14, "to Current options you will lose all the price option"},
               {12, 14, "history for this ticker."},
               {14, 8, "Are you sure you want to change from Historical to Current?"}},
     .help = 2,
     .prompt = "Enter (Y)es or (N)o to confirm changing to Current options."},
};
constexpr int16_t kQuestionTop = 8, kQuestionLeft = 5, kQuestionBottom = 16, kQuestionRight = 75;
constexpr int16_t kAnswerRow = 14, kAnswerColumn = 68;
constexpr char kLibraryHelpFile[] = "VRNLIB.MSG";

// A name that becomes part of a file name in one data directory: 1 to
// `longest` printable characters, none of which could lead out of it.
bool is_plain_name(const char* name, size_t longest) {
  const size_t n = std::strlen(name);
  if (n == 0 || n > longest) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c <= ' ' || c >= 127 || std::strchr("\\/:.*?\"<>|", c) != nullptr) return false;
  }
  return true;
}

// Characters a DOS file name cannot hold beside those is_plain_name refuses.
constexpr char kNotInDosNames[] = "+,;=[]";

// The slot in which the master ticker list is read to confirm an owner;
// slot 0 holds the list being edited.
constexpr uint16_t kOwnerScanSlot = 2;
// Record numbers are at most 32767, so a sound list never has more keys;
// the walk stops there even when a damaged index chains round.
constexpr int32_t kMaxListKeys = 32767;

// What the master ticker list says about an option base: whether the
// ticker's own record names it, and the first other ticker whose record
// names it (with a prefix, only one whose symbol starts with it).
struct BaseNamers {
  bool own = false;
  char other[vrn::kKeyBufferSize] = {};
};

BaseNamers find_base_namers(const char* base, const char* symbol, const char* prefix) {
  BaseNamers found;
  char key[vrn::kKeyBufferSize];
  const int n = std::snprintf(key, sizeof key, "%s%s", settings.ticker_data_path, kTickerListName);
  if (n < 0 || n + 4 >= vrn::kKeyBufferSize) return found;
  // Only a list that is there is read: opening a missing pair creates it.
  for (const char* extension : {".DAT", ".IDX"}) {
    char path[vrn::kKeyBufferSize];
    std::snprintf(path, sizeof path, "%s%s", key, extension);
    if (!host::dos_exists(path)) return found;
  }
  char listed_base[kTickerFieldWidths[kOptionBaseField] + 1] = {};
  char* buffers[2] = {nullptr, listed_base};
  static constexpr uint16_t kBaseFieldNumbers[2] = {0, kOptionBaseField};
  const vrn::RecordMap map{buffers, kTickerFieldOffsets, kBaseFieldNumbers, 1, kTickerRecordLength};
  if (vrn::keyed_access(kOwnerScanSlot, 0, 'O', key, map) != 0) return found;
  const size_t prefix_length = prefix == nullptr ? 0 : std::strlen(prefix);
  int32_t walked = 0;
  for (int16_t r = vrn::keyed_access(kOwnerScanSlot, 0, 'F', key, map); r > 0 && walked < kMaxListKeys;
       r = vrn::keyed_access(kOwnerScanSlot, 0, 'N', key, map)) {
    ++walked;
    if (std::strcmp(listed_base, base) != 0) continue;
    if (std::strcmp(key, symbol) == 0) {
      found.own = true;
    } else if (found.other[0] == '\0' &&
               (prefix_length == 0 || std::strncmp(key, prefix, prefix_length) == 0)) {
      std::snprintf(found.other, sizeof found.other, "%s", key);
    }
  }
  vrn::keyed_access(kOwnerScanSlot, 0, 'C', key, map);
  return found;
}

// Copies the text into ticker field f, cut at the field's width.
void set_field(char* const* fields, int f, const char* text) {
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(kTickerFieldWidths[f]));
  std::memmove(fields[f], text, n);
  fields[f][n] = '\0';
}

void set_number_field(char* const* fields, int f, int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(n));
  set_field(fields, f, text);
}

bool is_empty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Owner text of the header compared with the ticker symbol: the owner
// field holds the first six characters of the symbol.
bool owner_is_symbol(const char* owner, const char* symbol) {
  return std::strncmp(owner, symbol, kOptionOwnerWidth) == 0;
}

// The owner of the base as far as the header and the ticker list tell: true
// when it is this ticker; *shown receives the owner's symbol for the box.
// An owner shorter than six characters is a whole symbol.  One of six
// characters may be the start of several symbols: the list records that
// name the base decide (this ticker's own record keeps the base it has).
bool base_is_owned_by(const char* owner, const char* base, const char* symbol, char* shown,
                      size_t shown_size) {
  std::snprintf(shown, shown_size, "%s", owner);
  bool mine = owner_is_symbol(owner, symbol);
  if (std::strlen(owner) < static_cast<size_t>(kOptionOwnerWidth)) return mine;
  const BaseNamers namers = find_base_namers(base, symbol, owner);
  if (namers.other[0] != '\0') {
    std::snprintf(shown, shown_size, "%s", namers.other);
    if (!namers.own) mine = false;
  }
  return mine;
}

bool has_option_data(const uint8_t* header) {
  for (int i = 0; i < kOptionDataAreaEnd; ++i) {
    if (header[i] != 0) return true;
  }
  return false;
}

void show_duplicate_box(const char* owner, const char* symbol, const char* base) {
  vrn::SavedArea saved = vrn::save_area(8, 5, 15, 75);
  const vrn::ColourPair frame = settings.dialog_frame_colours;
  const vrn::ColourPair text = settings.dialog_text_colours;
  vrn::draw_box(8, 15, 5, 75, 4, frame.foreground, frame.background, frame.foreground,
                " ERROR - Duplicate Option Base Tickers ");
  vrn::scroll_window(0, text.foreground, text.background, 9, 6, 14, 74, 1);
  char line[120];
  std::snprintf(line, sizeof line, "Error - The tickers %s and %s share the same option ", owner,
                symbol);
  vrn::write_text_at(11, 15, text, line);
  std::snprintf(line, sizeof line, " base ticker %s.  Change the option base ticker to another code.",
                base);
  vrn::write_text_at(12, 8, text, line);
  vrn::clear_message_line(settings.notice_colours);
  vrn::write_text_at(vrn::kMessageRow, 21, settings.notice_colours,
                     "Press any key to exit help message.");
  vrn::read_key_code();
  vrn::restore_area(&saved);
}

// Reads block 1 of an open option data file; false when short.
bool read_option_header(int16_t handle, uint8_t* header) {
  return vrn::read_block(handle, 1, kOptionHeaderSize, header) == kOptionHeaderSize;
}

// Text of a working copy as the field shows it: dates as date text.
void display_text(int index, const char* work, char* out, size_t size) {
  if ((index == kDividendDateIndex || index == kFirstDateIndex) && !is_empty(work)) {
    std::snprintf(out, size, "%s", vrn::format_date(vrn::day_number_from_digits(work)));
  } else {
    std::snprintf(out, size, "%.*s", static_cast<int>(size - 1), work);  // cut to the field
  }
}

void show_work(const FieldDef& field, int index, const char* work) {
  char text[kWorkSize];
  display_text(index, work, text, sizeof text);
  vrn::show_field_value(field.row, field.column, settings.field_colours.foreground,
                        settings.field_colours.background, field.length, text, "");
}

}  // namespace

bool is_option_base_name(const char* base) {
  if (base == nullptr || !is_plain_name(base, static_cast<size_t>(kTickerFieldWidths[kOptionBaseField])))
    return false;
  return std::strpbrk(base, kNotInDosNames) == nullptr;
}

bool other_ticker_names_base(const char* base, const char* symbol) {
  if (is_empty(base)) return false;
  return find_base_namers(base, symbol, nullptr).other[0] != '\0';
}

bool make_option_data_path(const char* base, char* out, int size) {
  out[0] = '\0';
  if (!is_option_base_name(base)) return false;
  const int n = std::snprintf(out, static_cast<size_t>(size), "%sDO_%s.DAT", settings.option_data_path, base);
  if (n < 0 || n >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

int16_t check_option_base(char* const* fields, bool report) {
  char path[kPathSize];
  if (!make_option_data_path(fields[kOptionBaseField], path, sizeof path)) return kOptionBaseNoFile;
  if (!host::dos_exists(path)) return kOptionBaseNoFile;
  const host::FileResult opened = host::dos_open(path, host::OpenMode::read);
  const int16_t handle = opened.handle();
  if (vrn::check_open(opened, path, 0) != 0) return kOptionBaseNoFile;
  if (!report) {
    vrn::blank_cells(21, 1, 24);
    vrn::write_text_at(21, 1, settings.field_colours, fields[kTickerSymbolField]);
  }
  uint8_t header[kOptionHeaderSize] = {};
  const bool whole = read_option_header(handle, header);
  vrn::close_checked(handle);
  if (!whole) return kOptionBaseNoFile;

  char owner[kOptionOwnerWidth + 1];
  vrn::get_text(header, kOptionOwnerAt, owner, kOptionOwnerWidth);
  char shown[vrn::kKeyBufferSize];
  if (!base_is_owned_by(owner, fields[kOptionBaseField], fields[kTickerSymbolField], shown,
                        sizeof shown)) {
    if (report) show_duplicate_box(shown, fields[kTickerSymbolField], fields[kOptionBaseField]);
    return kOptionBaseDuplicate;
  }

  const int16_t dividend_date = vrn::get_word_biased(header, kOptionDividendDateAt);
  if (dividend_date < 1) set_field(fields, kDividendDateField, "");
  else set_number_field(fields, kDividendDateField, dividend_date);
  const float dividend = vrn::get_hundredths3(header, kOptionDividendAt);
  set_field(fields, kAnnualDividendField, dividend > 0 ? vrn::two_decimal_text(dividend) : "");
  const int16_t volatility = vrn::get_word(header, kOptionVolatilityAt);
  if (volatility < 1) set_field(fields, kVolatilityField, "");
  else set_number_field(fields, kVolatilityField, volatility);
  const int16_t first = vrn::get_word_biased(header, kOptionFirstDateAt);
  if (first < 1) set_field(fields, kFirstOptionDateField, "");
  else set_number_field(fields, kFirstOptionDateField, first);
  const char type[2] = {static_cast<char>(header[kOptionFileTypeAt]), '\0'};
  set_field(fields, kOptionFileTypeField, type);
  return has_option_data(header) ? kOptionBaseLoadedWithData : kOptionBaseLoaded;
}

int16_t update_option_files(char* const* fields) {
  // One pass, or two when a history file is recreated as a current one.
  for (int pass = 0; pass < 2; ++pass) {
    if (is_empty(fields[kOptionBaseField]) || is_empty(fields[kFirstOptionDateField]) ||
        is_empty(fields[kOptionFileTypeField])) {
      return 0;
    }
    char path[kPathSize];
    if (!make_option_data_path(fields[kOptionBaseField], path, sizeof path)) return 0;

    uint8_t header[kOptionHeaderSize] = {};
    bool data_exists = false;
    const bool existed = host::dos_exists(path);
    const host::FileResult open_result =
        existed ? host::dos_open(path, host::OpenMode::read_write) : host::dos_create(path);
    const int16_t handle = open_result.handle();
    const int16_t opened = vrn::check_open(open_result, path, 0);
    if (opened != 0) return opened;
    if (existed) {
      if (!read_option_header(handle, header)) {
        vrn::close_checked(handle);
        return 1;
      }
      data_exists = has_option_data(header);
      if (pass == 0 && header[kOptionFileTypeAt] == 'H' && fields[kOptionFileTypeField][0] == 'C') {
        vrn::close_checked(handle);
        const int16_t deleted = vrn::delete_file(path);
        if (deleted != 0) {
          // The history stays where it is rather than being mixed into a
          // current file.
          char title[kPathSize + 24];
          std::snprintf(title, sizeof title, "FILE DELETE ERROR - %s", path);
          vrn::report_file_error(deleted == host::kDosErrorAccess ? vrn::kReportReadOnly : vrn::kReportOpen,
                                 title);
          return deleted;
        }
        set_number_field(fields, kFirstOptionDateField, settings.current_date);
        continue;
      }
    }

    vrn::put_word(header, kOptionDividendDateAt, vrn::day_number_from_digits(fields[kDividendDateField]));
    vrn::put_word(header, kOptionVolatilityAt, std::atoi(fields[kVolatilityField]));
    vrn::put_text_padded(header, kOptionOwnerAt, fields[kTickerSymbolField], kOptionOwnerWidth);
    header[kOptionFileTypeAt] = static_cast<uint8_t>(fields[kOptionFileTypeField][0]);
    vrn::put_hundredths3(header, kOptionDividendAt, std::atof(fields[kAnnualDividendField]));
    uint32_t size = 0;
    if (vrn::file_size(path, &size) == 0 && size <= kOptionHeaderSize) {
      vrn::put_word(header, kOptionHeaderOnlyAt, 1);
    }
    if (!data_exists) {
      const DayNumber first = vrn::day_number_from_digits(fields[kFirstOptionDateField]);
      vrn::put_word(header, kOptionFirstDateAt, first);
      vrn::put_word(header, kOptionFirstDateCopyAt, first);
    }
    const int16_t written = vrn::write_page(handle, 1, header);
    const int16_t closed = vrn::close_checked(handle);
    return written != 0 ? written : closed;
  }
  return 0;
}

void delete_option_files(char* const* fields) {
  char path[kPathSize];
  const char* symbol = fields[kTickerSymbolField];
  // A file that another ticker's record names is that ticker's option data.
  if (make_option_data_path(fields[kOptionBaseField], path, sizeof path) && host::dos_exists(path) &&
      !other_ticker_names_base(fields[kOptionBaseField], symbol)) {
    vrn::delete_file(path);
  }
  if (!is_plain_name(symbol, vrn::kSymbolWidth)) return;
  for (const char* extension : {"OPT.DAT", "OPT.IDX"}) {
    const int n = std::snprintf(path, sizeof path, "%s%s%s", settings.option_data_path, symbol, extension);
    if (n > 0 && n < kPathSize && host::dos_exists(path)) vrn::delete_file(path);
  }
}

int16_t option_question(OptionQuestion question) {
  const QuestionText& q = kQuestions[question == OptionQuestion::erase ? 0 : 1];
  vrn::SavedArea saved = vrn::save_area(kQuestionTop, kQuestionLeft, kQuestionBottom, kQuestionRight);
  FieldDef answer{.row = kAnswerRow, .column = kAnswerColumn, .required = 1, .length = 2,
                  .type_letter = 'C', .help_number = q.help, .allowed_codes = "YN",
                  .prompt = q.prompt};
  vrn::allocate_field_buffers(&answer, 1);

  const vrn::ColourPair frame = settings.dialog_frame_colours;
  const vrn::ColourPair text = settings.dialog_text_colours;
  vrn::draw_box(kQuestionTop, kQuestionBottom, kQuestionLeft, kQuestionRight, 4, frame.foreground,
                frame.background, frame.foreground, q.title);
  vrn::scroll_window(0, text.foreground, text.background, 9, 6, 15, 74, 1);
  for (const QuestionText::Line& line : q.lines) vrn::write_text_at(line.row, line.column, text, line.text);

  // The questions explain themselves from the library's message file.
  char module_help[64];
  std::snprintf(module_help, sizeof module_help, "%s", vrn::help_file_name());
  if (module_help[0] != '\0') vrn::show_help(-1);
  vrn::set_help_file_name(kLibraryHelpFile);
  vrn::show_help(0);

  std::strcpy(answer.initial_value, "N");
  vrn::write_text_at(kAnswerRow, kAnswerColumn + 1, settings.field_colours, "o");
  uint16_t key = 0;
  const int16_t extended = vrn::edit_field(&answer, &key);
  // Esc leaves the question unanswered: nothing is erased or changed.
  const bool yes = !(extended == 0 && key == vrn::keys::esc) && answer.value_text[0] == 'Y';

  vrn::show_help(-1);
  vrn::set_help_file_name(module_help);
  if (module_help[0] != '\0') vrn::show_help(0);

  vrn::free_field_buffers(&answer, 1);
  vrn::restore_area(&saved);
  return yes ? 1 : 0;
}

int16_t option_information(char* const* fields) {
  FieldDef form[kFormFields];
  for (int i = 0; i < kFormFields; ++i) form[i] = kOptionForm[i];
  vrn::allocate_field_buffers(form, kFormFields);
  vrn::SavedArea saved = vrn::save_area(kWindowTop, kWindowLeft, kWindowBottom, kWindowRight);

  const char* symbol = fields[kTickerSymbolField];
  const bool index_ticker = fields[kTickerTypeField][0] == 'I';
  char title[48];
  std::snprintf(title, sizeof title, " %s Option Information ", symbol);
  const vrn::WindowColours& window = settings.window_colours;
  vrn::open_window(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom, 3, window.frame_foreground,
                   window.background, window.title_foreground, title);
  vrn::write_text_at(9, 12, settings.screen_colours, kHeadingRow9);
  vrn::write_text_at(10, 12, settings.screen_colours, index_ticker ? kHeadingIndex : kHeadingStock);
  vrn::draw_divider(11, kWindowLeft, 59, window.frame_foreground, window.background);

  // The ticker's option fields as they were, for Esc.
  char before[kFormFields][kWorkSize];
  char work[kFormFields][kWorkSize];
  auto load_work = [&]() {
    for (int i = 0; i < kFormFields; ++i) {
      std::snprintf(work[i], kWorkSize, "%s", fields[kFirstOptionField + i]);
      show_work(form[i], i, work[i]);
    }
  };
  for (int i = 0; i < kFormFields; ++i) std::snprintf(before[i], kWorkSize, "%s", fields[kFirstOptionField + i]);
  load_work();

  bool data_present = false;
  bool take_copies = true;
  bool escaped = false;
  int16_t result = 0;
  int i = 0;
  for (;;) {
    FieldDef& field = form[i];
    if (is_empty(work[i])) {
      if (i == kBaseIndex && std::strlen(symbol) <= 3) std::snprintf(work[i], kWorkSize, "%s", symbol);
      if (i == kFirstDateIndex) std::snprintf(work[i], kWorkSize, "%d", settings.current_date);
      if (i == kTypeIndex) std::snprintf(work[i], kWorkSize, "C");
    }
    display_text(i, work[i], field.initial_value, field.length);
    uint16_t key = 0;
    const int16_t extended = vrn::edit_field(&field, &key);
    const bool esc = extended == 0 && key == vrn::keys::esc;

    if (!esc) {
      char value[kWorkSize];
      std::snprintf(value, sizeof value, "%s", field.value_text);
      bool edit_again = false;
      switch (i) {
        case kBaseIndex: {
          if (is_empty(value)) {
            vrn::error_beep();
            edit_again = true;
            break;
          }
          // The base becomes part of a file name in the option data
          // directory; the field's help page says which characters it takes.
          if (!is_option_base_name(value)) {
            vrn::show_help(field.help_number);
            edit_again = true;
            break;
          }
          const bool had_no_base = is_empty(fields[kOptionBaseField]);
          set_field(fields, kOptionBaseField, value);
          const int16_t owner = check_option_base(fields, true);
          if (owner == kOptionBaseDuplicate) {
            set_field(fields, kOptionBaseField, work[kBaseIndex]);
            edit_again = true;
            break;
          }
          if (owner == kOptionBaseNoFile) set_field(fields, kOptionBaseField, "");
          if (owner == kOptionBaseLoadedWithData) data_present = true;
          if (had_no_base && !is_empty(fields[kOptionBaseField])) load_work();
          break;
        }
        case kDividendDateIndex:
          // The header's date words read the days before 1980 as no date.
          if (!is_empty(value) &&
              vrn::refuse_unstorable_date(static_cast<DayNumber>(vrn::parse_date(value)), 1))
            edit_again = true;
          break;
        case kDividendIndex:
          if (std::strcmp(value, "0") == 0) {
            value[0] = '\0';
            vrn::show_field_value(field.row, field.column, settings.field_colours.foreground,
                                  settings.field_colours.background, field.length, "", "");
          }
          break;
        case kVolatilityIndex:
          if (!is_empty(value) && !(field.numeric_value * 0.01 > 0)) {
            vrn::show_help(kZeroVolatilityHelp);
            edit_again = true;
          }
          break;
        case kFirstDateIndex:
          if (!data_present && !is_empty(value)) {
            int32_t d = vrn::parse_date(value);
            if (d > settings.current_date) d = settings.current_date;
            if (d < settings.current_date - kDaysKeptBack) d = settings.current_date - kDaysKeptBack;
            if (vrn::refuse_unstorable_date(static_cast<DayNumber>(d), 1)) {
              edit_again = true;
              break;
            }
            std::snprintf(value, sizeof value, "%s", vrn::format_date(static_cast<DayNumber>(d)));
            vrn::show_field_value(field.row, field.column, settings.field_colours.foreground,
                                  settings.field_colours.background, field.length, value, "");
          }
          break;
        case kTypeIndex:
          if (work[kTypeIndex][0] == 'H' && value[0] == 'C' && data_present &&
              option_question(OptionQuestion::history_to_current) == 0) {
            std::strcpy(value, "H");
            vrn::show_field_value(field.row, field.column, settings.field_colours.foreground,
                                  settings.field_colours.background, field.length, value, "");
          }
          break;
        default:
          break;
      }
      if (edit_again) continue;
      if ((i == kDividendDateIndex || i == kFirstDateIndex) && !is_empty(value)) {
        std::snprintf(work[i], kWorkSize, "%d", static_cast<DayNumber>(vrn::parse_date(value)));
      } else {
        std::snprintf(work[i], kWorkSize, "%s", value);
      }
    }

    const bool no_dividend_date = is_empty(work[kDividendDateIndex]) && !index_ticker;
    if (esc) {
      take_copies = false;
      escaped = true;
      break;
    }
    if (extended != 0 && key == vrn::keys::left) {
      if (i == kBaseIndex) {
        result = 1;
        break;
      }
      if (i == kVolatilityIndex && no_dividend_date) i = kDividendDateIndex;
      else if (i == kTypeIndex && data_present) i = kVolatilityIndex;
      else --i;
      continue;
    }
    if (extended != 0 && key == vrn::keys::right && i == kTypeIndex) {
      i = kBaseIndex;
      continue;
    }
    if (extended == 0 && key == vrn::keys::ctrl_backspace) {
      if (data_present && option_question(OptionQuestion::erase) == 0) continue;
      // The option data file and the ticker's option pair go together.
      vrn::PackageChange change;
      change.begin();
      delete_option_files(fields);
      if (const int error = change.commit(); error != 0) {
        vrn::report_change_failure(error, fields[kTickerSymbolField]);
        continue;
      }
      for (int f = kOptionBaseField; f <= kOptionFileTypeField; ++f) fields[f][0] = '\0';
      take_copies = false;
      break;
    }
    if (i == kDividendDateIndex && no_dividend_date) i = kVolatilityIndex;
    else if (i == kVolatilityIndex && data_present) i = kTypeIndex;
    else if (i == kTypeIndex) break;
    else ++i;
  }

  if (take_copies) {
    for (int k = 0; k < kFormFields; ++k) set_field(fields, kFirstOptionField + k, work[k]);
  } else if (escaped) {
    // Esc: the base check may have loaded another file's header into the
    // ticker's fields; they go back to what they were.
    for (int k = 0; k < kFormFields; ++k) set_field(fields, kFirstOptionField + k, before[k]);
  }
  if (is_empty(fields[kOptionBaseField]) || is_empty(fields[kFirstOptionDateField]) ||
      is_empty(fields[kOptionFileTypeField])) {
    for (int f = kOptionBaseField; f <= kOptionFileTypeField; ++f) fields[f][0] = '\0';
    set_field(fields, kTickerOptionsFlagField, "N");
    vrn::write_text_at(kOptionsFlagRow, kOptionsFlagColumn, settings.field_colours, "N");
  }

  vrn::restore_area(&saved);
  vrn::free_field_buffers(form, kFormFields);
  return result;
}

}  // namespace vrnmod1
