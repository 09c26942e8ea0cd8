// Data file housekeeping of VRNMOD1: the delete warning, the reduce
// question and Include New Data Files.
//
// Include New Data Files never leaves the user without a list: the old
// TICLIST pair is renamed to XXQORXX before the new one is built and is
// either renamed back (restore) or deleted at the end, and deleted only
// when every data file was read or the user chose to keep what was built.
// XXQORXX files left by a run that did not end (a closed terminal) may be
// the only good copy of a list: they are restored, deleted or left only as
// the user answers, never overwritten.
#include "vrnmod1/housekeeping.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/help/help.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/prices/price_files.h"
#include "vrnlib/screen/fatal.h"
#include "vrnlib/screen/notice_box.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"
#include "vrnmod1/options.h"

namespace vrnmod1 {

using vrn::settings;

namespace {

// --- the delete warning and the reduce question ---

struct DeleteWarning {
  const char* title;
  const char* lines[4];  // rows 10, 11, 12 at column 14; row 14 at column 12
};
constexpr DeleteWarning kDeleteWarnings[2] = {
    {" DELETE TICKER DATA FILE ",
     {"Warning...by pressing the CTRL_BACKSPACE keys you have ",
      "requested to delete the ticker data file and all       ",
      "associated option files.                               ",
      "Are you sure you want to delete the ticker data file?  "}},
    {" DELETE ACCOUNT LIST FILES ",
     {"Warning...by pressing the CTRL_BACKSPACE keys you have ",
      "requested to delete the account file and all associated",
      "portfolio files.                                       ",
      "Are you sure you want to delete the account list files?"}},
};

// A framed box in the dialog frame colours with its inside cleared in the
// dialog text colours.
void draw_dialog_box(int16_t top, int16_t left, int16_t bottom, int16_t right, const char* title) {
  const vrn::ColourPair frame = settings.dialog_frame_colours;
  const vrn::ColourPair text = settings.dialog_text_colours;
  vrn::draw_box(top, bottom, left, right, 4, frame.foreground, frame.background, frame.foreground,
                title);
  vrn::scroll_window(0, text.foreground, text.background, static_cast<int16_t>(top + 1),
                     static_cast<int16_t>(left + 1), static_cast<int16_t>(bottom - 1),
                     static_cast<int16_t>(right - 1), 1);
}

// --- Include New Data Files ---

constexpr int kTickerFieldCount = 16;
constexpr int kTickerFieldWidths[kTickerFieldCount + 1] = {0, 8, 35, 1, 1, 1, 2, 6, 1, 1, 8,
                                                           3, 8, 5, 3, 8, 1};
constexpr uint16_t kTickerFieldOffsets[] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                            56, 64, 67, 75, 80, 83, 91, 92, 127};
constexpr uint16_t kTickerRecordLength = 128;
constexpr int16_t kShownFields = 10;
// Columns of ticker fields 1 to 10 on a list row (the ticker form's columns).
constexpr int16_t kTickerColumns[kShownFields + 1] = {0, 1, 10, 48, 50, 52, 54, 58, 66, 68, 70};
constexpr int16_t kListFirstRow = 3, kListLastRow = 17, kListLeft = 1, kListRight = 78;
constexpr int16_t kSeparatorColumn = 46;
constexpr int16_t kNameRow = 21;
constexpr char kInterruptedName[] = "Master Ticker List";
// A directory of a DOS disk never held more files than this.
constexpr size_t kMostDataFiles = 65535;
constexpr int kPathSize = 80;

struct ListPaths {
  char base[kPathSize];
  char data[kPathSize];
  char index[kPathSize];
  char kept_data[kPathSize];
  char kept_index[kPathSize];
};

bool make_list_paths(ListPaths* p) {
  const char* dir = settings.ticker_data_path;
  const int n = std::snprintf(p->base, kPathSize, "%sTICLIST", dir);
  std::snprintf(p->data, kPathSize, "%sTICLIST.DAT", dir);
  std::snprintf(p->index, kPathSize, "%sTICLIST.IDX", dir);
  std::snprintf(p->kept_data, kPathSize, "%sXXQORXX.DAT", dir);
  const int m = std::snprintf(p->kept_index, kPathSize, "%sXXQORXX.IDX", dir);
  return n > 0 && m > 0 && m < kPathSize && n < vrn::kMaxKeyLength;
}

void report_rename_failure(const char* path, int error) {
  char title[kPathSize + 24];
  std::snprintf(title, sizeof title, "FILE RENAME ERROR - %s", path);
  vrn::report_file_error(error == host::kDosErrorExists ? vrn::kReportExists : vrn::kReportOpen, title);
}

// What was moved aside, so that exactly that can be put back.
struct KeptAside {
  bool data = false;
  bool index = false;
  bool whole() const { return data; }
};

// Moves the old list to XXQORXX.  False (nothing moved, the old list in
// place) when a file of it cannot be moved.
bool keep_old_list_aside(const ListPaths& p, KeptAside* kept) {
  if (!host::dos_exists(p.data)) return true;
  if (const host::FileResult moved = host::dos_rename(p.data, p.kept_data); !moved.ok()) {
    report_rename_failure(p.kept_data, moved.error);
    return false;
  }
  kept->data = true;
  if (!host::dos_exists(p.index)) return true;
  if (const host::FileResult moved = host::dos_rename(p.index, p.kept_index); !moved.ok()) {
    report_rename_failure(p.kept_index, moved.error);
    // The data file goes back beside its index.
    if (host::dos_rename(p.kept_data, p.data).ok()) kept->data = false;
    return false;
  }
  kept->index = true;
  return true;
}

// Puts the kept-aside list back under TICLIST, replacing what was built.
// When its data file cannot be put back, its index stays beside it under
// XXQORXX, so the kept-aside pair is never split.
void restore_old_list(const ListPaths& p, const KeptAside& kept) {
  // A journal left by the built list (a change its engine could not
  // finish, on a full disk) goes with that list: played back over the old
  // one it would spoil it.
  char journal[kPathSize + 4];
  std::snprintf(journal, sizeof journal, "%s.JNL", p.base);
  if ((kept.data || kept.index) && host::dos_exists(journal)) vrn::delete_file(journal);
  if (kept.data) {
    if (host::dos_exists(p.data)) vrn::delete_file(p.data);
    if (const host::FileResult moved = host::dos_rename(p.kept_data, p.data); !moved.ok()) {
      report_rename_failure(p.data, moved.error);
      return;
    }
  }
  if (kept.index || kept.data) {
    if (host::dos_exists(p.index)) vrn::delete_file(p.index);
  }
  if (kept.index) {
    if (const host::FileResult moved = host::dos_rename(p.kept_index, p.index); !moved.ok())
      report_rename_failure(p.index, moved.error);
  }
}

void delete_kept_list(const ListPaths& p, const KeptAside& kept) {
  if (kept.data) vrn::delete_file(p.kept_data);
  if (kept.index) vrn::delete_file(p.kept_index);
}

// --- a kept-aside list left by a run that did not end ---

const char* file_name_of(const char* path) {
  const char* name = std::strrchr(path, '\\');
  const char* slash = std::strrchr(path, '/');
  if (slash != nullptr && (name == nullptr || slash > name)) name = slash;
  return name == nullptr ? path : name + 1;
}

// The kept-aside list question: the box, its lines from row 9 at column 8,
// and the answers asked from row 13 on (Enter counts as no).
constexpr int16_t kLeftoverTop = 7, kLeftoverLeft = 5, kLeftoverBottom = 17, kLeftoverRight = 75;
constexpr int16_t kLeftoverTextColumn = 8;

int16_t ask_leftover_line(int16_t row, const char* question) {
  vrn::write_text_at(row, kLeftoverTextColumn, settings.dialog_text_colours, question);
  const int16_t column = static_cast<int16_t>(kLeftoverTextColumn + std::strlen(question) + 1);
  return vrn::ask_dialog_answer(row, column, settings.field_colours, true, 0, vrn::keys::enter);
}

// Restores the whole kept-aside pair (the list in use, left by the run
// that did not end, gives way), deletes it, or leaves it; asks which.
int16_t settle_whole_pair(const ListPaths& p) {
  const vrn::ColourPair text = settings.dialog_text_colours;
  vrn::write_text_at(9, kLeftoverTextColumn, text,
                     "An Include New Data Files run did not finish: your old Master");
  vrn::write_text_at(10, kLeftoverTextColumn, text,
                     "Ticker List is still kept aside as XXQORXX.DAT and XXQORXX.IDX,");
  vrn::write_text_at(11, kLeftoverTextColumn, text,
                     "and the Master Ticker List in use may be incomplete.");
  if (ask_leftover_line(13, "Do you want to restore your old Master Ticker List Y/N?") == 1) {
    // The pair comes back whole, in place of the partial list, or not at all.
    vrn::PackageChange change;
    change.begin();
    restore_old_list(p, KeptAside{true, true});
    if (const int error = change.commit(); error != 0) vrn::report_change_failure(error, p.data);
    const bool back = !host::dos_exists(p.kept_data) && !host::dos_exists(p.kept_index);
    return back ? kLeftoverRestored : kLeftoverKept;
  }
  if (ask_leftover_line(15, "Do you want to delete the kept-aside list Y/N?") != 1) return kLeftoverKept;
  vrn::PackageChange change;
  change.begin();
  delete_kept_list(p, KeptAside{true, true});
  if (const int error = change.commit(); error != 0) vrn::report_change_failure(error, p.kept_data);
  const bool gone = !host::dos_exists(p.kept_data) && !host::dos_exists(p.kept_index);
  return gone ? kLeftoverDeleted : kLeftoverKept;
}

// One file of the pair without the other cannot be put back as a list;
// it may still be the only copy of the user's records, so it goes only
// when the user says so.
int16_t settle_half_pair(const char* present, const char* missing) {
  const vrn::ColourPair text = settings.dialog_text_colours;
  char line[96];
  vrn::write_text_at(9, kLeftoverTextColumn, text,
                     "An Include New Data Files run did not finish and left part of");
  std::snprintf(line, sizeof line, "your old Master Ticker List: %s without its %s.",
                file_name_of(present), file_name_of(missing));
  vrn::write_text_at(10, kLeftoverTextColumn, text, line);
  vrn::write_text_at(11, kLeftoverTextColumn, text,
                     "It cannot be restored as a list; it stays until you delete it.");
  std::snprintf(line, sizeof line, "Do you want to delete %s Y/N?", file_name_of(present));
  if (ask_leftover_line(13, line) != 1) return kLeftoverKept;
  vrn::delete_file(present);
  return host::dos_exists(present) ? kLeftoverKept : kLeftoverDeleted;
}

// The restore question after a file error stopped the build: true when
// the old list is to be put back.  Only Y or N answers it.
bool ask_restore_after_failure() {
  vrn::SavedArea saved = vrn::save_area(8, 6, 18, 75);
  const vrn::ColourPair frame = settings.dialog_frame_colours;
  const vrn::ColourPair text = settings.dialog_text_colours;
  vrn::open_window(6, 8, 75, 18, 4, frame.foreground, frame.background, frame.foreground, "");
  vrn::scroll_window(0, text.foreground, text.background, 9, 7, 17, 74, 1);
  vrn::write_text_at(11, 8, text, "A file error has stopped the creation of the Master Ticker List,");
  vrn::write_text_at(12, 8, text, "so the new list is incomplete. You have the option of restoring");
  vrn::write_text_at(13, 8, text, "your old Master Ticker List.");
  vrn::write_text_at(15, 10, text, "Do you want to restore your Master Ticker List Files Y/N?");
  const vrn::ColourPair echo{settings.notice_colours.foreground, text.background};
  const bool restore = vrn::ask_dialog_answer(15, 67, echo, false, 0, 0) == 1;
  vrn::restore_area(&saved);
  return restore;
}

void draw_ticker_list_screen() {
  const vrn::WindowColours& w = settings.window_colours;
  const vrn::ColourPair window{w.frame_foreground, w.background};
  vrn::clear_screen_coloured(settings.screen_colours);
  vrn::draw_box(0, 18, 0, 79, 3, w.frame_foreground, w.background, w.title_foreground,
                " Master Ticker List ");
  vrn::draw_box(20, 22, 0, 79, 3, w.frame_foreground, w.background, w.title_foreground, "");
  vrn::draw_divider(2, 0, 79, w.frame_foreground, w.background);
  vrn::write_text_at(1, 1, settings.screen_colours, "symbol");
  vrn::write_text_at(1, 10, settings.screen_colours, "name");
  vrn::write_text_at(1, 48, settings.screen_colours, "t s d mk  urc     o s date");
  auto put = [&](int16_t row, uint8_t ch) {
    const char text[2] = {static_cast<char>(ch), '\0'};
    vrn::write_text_at(row, kSeparatorColumn, window, text);
  };
  put(2, 194);
  for (int16_t row = kListFirstRow; row <= kListLastRow; ++row) put(row, 179);
  put(18, 207);
  put(20, 209);
  put(21, 179);
  put(22, 207);
}

void show_ticker_fields(int16_t row, char* const* fields) {
  for (int16_t f = 1; f <= kShownFields; ++f) {
    const char* text = fields[f];
    if (f == vrn::kFieldFirstDataDate) {
      text = text[0] == '\0' ? "" : vrn::format_date(vrn::day_number_from_digits(text));
    }
    vrn::write_text_at(row, kTickerColumns[f], settings.field_colours, text);
  }
}

// Clears what show_ticker_fields wrote on a row.
void clear_ticker_fields(int16_t row) {
  for (int16_t f = 1; f <= kShownFields; ++f) {
    const int width = f == vrn::kFieldFirstDataDate ? 8 : kTickerFieldWidths[f];
    vrn::blank_cells(row, kTickerColumns[f], static_cast<int16_t>(width));
  }
}

void copy_field(char* const* fields, int f, const char* text) {
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(kTickerFieldWidths[f]));
  std::memcpy(fields[f], text, n);
  fields[f][n] = '\0';
}

// The ticker record from a ticker data file's header, as the list rebuild
// makes it.  0, -1 for a file that has gone, or the reported failure.  The
// header is only read, so a read-only data file lists like any other.
int16_t record_from_header(const char* symbol, char* const* fields) {
  vrn::TickerHeader header;
  const int16_t read = vrn::read_ticker_file_header(symbol, 1, &header);
  if (read != 0) return read;
  for (int f = 1; f <= vrn::kTickerHeaderFieldCount; ++f) copy_field(fields, f, header.fields[f]);
  for (int f : {3, 6, 9}) vrn::cut_at_non_capital(fields[f]);
  // The options flag of a list record is Y or N.  A lower-case y (a header
  // written by another program) says yes as Y does; an empty flag or any
  // other byte says no.
  const char flag = fields[kTickerOptionsFlagField][0];
  copy_field(fields, kTickerOptionsFlagField, flag == 'Y' || flag == 'y' ? "Y" : "N");
  if (fields[kTickerOptionsFlagField][0] == 'Y' && fields[kOptionBaseField][0] != '\0' &&
      check_option_base(fields, false) != kOptionBaseDuplicate) {
    return 0;
  }
  for (int f = kOptionBaseField; f <= kTickerFieldCount; ++f) fields[f][0] = '\0';
  copy_field(fields, kTickerOptionsFlagField, "N");
  return 0;
}

// The names of the ticker data files, read before any of them is renamed
// (a rename while the directory is being searched would make the search
// skip or repeat files).
// Esc and the progress row are looked at about 30 times a second, not for
// every file: each look at the keyboard shows the screen, and showing it
// for every one of 100,000 files would be most of the run.
class Pacer {
 public:
  bool due() {
    const host::DateTime t = host::clock_now();
    const uint32_t now = ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 100u + t.hundredths;
    if (started_ && now >= last_ && now - last_ < kHundredthsBetween) return false;
    started_ = true;
    last_ = now;
    return true;
  }

 private:
  static constexpr uint32_t kHundredthsBetween = 3;
  bool started_ = false;
  uint32_t last_ = 0;
};

// A count with thousands separated: 1,234.
std::string grouped(size_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

constexpr int16_t kProgressColumn = 48, kProgressWidth = 30;

void show_progress(const std::string& text) {
  vrn::blank_cells(kNameRow, kProgressColumn, kProgressWidth);
  vrn::write_text_at(kNameRow, kProgressColumn, settings.field_colours, text.c_str());
}

// The names of the ticker data files, as the directory search gives them;
// `stop` is asked between files and ends the search when it says so.
template <typename Stop>
std::vector<std::string> find_ticker_data_files(Stop stop) {
  std::vector<std::string> names;
  char pattern[kPathSize];
  std::snprintf(pattern, sizeof pattern, "%s*.DTA", settings.ticker_data_path);
  host::FindData found;
  int r = host::dos_find_first(pattern, 0, &found);
  while (r == 0 && names.size() < kMostDataFiles) {
    names.push_back(found.name);
    if (stop(names.size())) break;
    r = host::dos_find_next(&found);
  }
  return names;
}

bool same_over(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n) == 0; }

// True when every character of the header's symbol is one a ticker symbol
// can be typed with (capital letters, digits, "-", "#", "$", "@").  Any
// other byte means a damaged header, whose symbol must not rename a file.
bool is_symbol_text(const char* symbol) {
  if (symbol[0] == '\0') return false;
  for (const char* c = symbol; *c != '\0'; ++c) {
    const bool letter_or_digit = (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (!letter_or_digit && std::strchr("-#$@", *c) == nullptr) return false;
  }
  return true;
}

// The symbol of a data file name: the part before ".DTA", when it may be a
// symbol at all.
bool symbol_of_file_name(const std::string& name, char* symbol) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot > static_cast<size_t>(vrn::kSymbolWidth)) return false;
  std::snprintf(symbol, static_cast<size_t>(vrn::kSymbolWidth) + 1, "%.*s", static_cast<int>(dot),
                name.c_str());
  return vrn::is_file_symbol(symbol);
}

// --- a rebuild's temporary file left by a reduce that did not end ---

// True when no QORTEMP.DTA is in the way of a rebuild (none was there, or
// the user had it removed after seeing whose data it holds).
bool clear_rebuild_leftover(const char* ticker_symbol) {
  char temporary[vrn::kPricePathSize];
  if (vrn::build_price_file_name(temporary, settings.ticker_data_path, vrn::kRebuildTemporarySymbol,
                                 vrn::kTickerFileExtension) != 0 ||
      !host::dos_exists(temporary)) {
    return true;
  }
  vrn::TickerHeader header;
  const bool known = vrn::read_ticker_file_header(vrn::kRebuildTemporarySymbol, 1, &header) == 0 &&
                     is_symbol_text(header.fields[vrn::kFieldSymbol]);
  const char* owner = known ? header.fields[vrn::kFieldSymbol] : "an unknown ticker";
  vrn::SavedArea saved = vrn::save_area(7, 5, 17, 75);
  draw_dialog_box(7, 5, 17, 75, " TEMPORARY FILE FOUND ");
  const vrn::ColourPair text = settings.dialog_text_colours;
  char line[96];
  vrn::write_text_at(9, 8, text, "QORTEMP.DTA, left by a reduce that did not finish, is in the way:");
  std::snprintf(line, sizeof line, "the data file of %s cannot be reduced while it is there.",
                ticker_symbol);
  vrn::write_text_at(10, 8, text, line);
  std::snprintf(line, sizeof line, "QORTEMP.DTA holds the data of %s.", owner);
  vrn::write_text_at(11, 8, text, line);
  char own_file[vrn::kPricePathSize];
  if (known && vrn::price_file_name(own_file, owner, 0) == 0 && !host::dos_exists(own_file)) {
    std::snprintf(line, sizeof line, "%s has no data file of its own: this may be its only copy.",
                  owner);
    vrn::write_text_at(12, 8, text, line);
  }
  vrn::write_text_at(14, 8, text, "Do you want to remove QORTEMP.DTA Y/N?");
  const int16_t answer = vrn::ask_dialog_answer(14, 47, settings.field_colours, true, 0, vrn::keys::enter);
  vrn::restore_area(&saved);
  if (answer != 1) return false;
  vrn::delete_file(temporary);
  return !host::dos_exists(temporary);
}

// --- what a run of Include New Data Files did ---

// The counts of one run, for the notice at its end.  Every file found is
// either looked at or left for a stopped run; a file looked at was read
// (its header became a record), skipped (gone, or no ticker data file by
// its name or header), or the one whose file error stopped the run.
struct IncludeTally {
  size_t found = 0;
  size_t looked_at = 0;
  size_t read = 0;
  size_t stored = 0;   // records stored in the new list
  size_t renamed = 0;  // data files renamed to their header's symbol
  size_t skipped = 0;
  size_t unlisted = 0;   // files left when the list was full
  bool full = false;     // the list could take no more
  bool stopped = false;  // the user stopped the run
  bool failed = false;   // a file error stopped it
  std::string error_file;  // the data file of that error, when it was one
  bool restore_asked = false;
  bool undone = false;  // the run's files could not be written: nothing changed
};

constexpr char kIncludeTitle[] = " Include New Data Files ";

// The notice of a run that did not start: why, and that nothing changed.
void say_include_did_not_run(const char* why, const char* list_state) {
  const char* lines[] = {why, list_state};
  vrn::show_notice_box(kIncludeTitle, lines, list_state == nullptr ? 1 : 2);
}

// The notice of a run: how it ended, the counts, and which list is in use
// now, as the files say it after the end.
void say_what_include_did(const IncludeTally& t, const ListPaths& p) {
  char how[96], counts[96];
  if (t.failed && !t.error_file.empty()) {
    std::snprintf(how, sizeof how, "A file error stopped the run at %s (%zu of %zu files).",
                  t.error_file.c_str(), t.looked_at, t.found);
  } else if (t.failed) {
    std::snprintf(how, sizeof how, "A file error stopped the run after %zu of %zu files.", t.looked_at,
                  t.found);
  } else if (t.stopped && t.looked_at == 0) {
    std::snprintf(how, sizeof how, "You stopped the run before the first ticker data file was read.");
  } else if (t.stopped) {
    std::snprintf(how, sizeof how, "You stopped the run after %zu of %zu ticker data files.",
                  t.looked_at, t.found);
  } else if (t.full) {
    std::snprintf(how, sizeof how, "The list is full: %s tickers listed, the most its file can hold.",
                  grouped(t.stored).c_str());
  } else {
    std::snprintf(how, sizeof how, "%zu ticker data %s found.", t.found, t.found == 1 ? "file" : "files");
  }
  std::snprintf(counts, sizeof counts, "%zu %s read, %zu stored, %zu renamed, %zu skipped.", t.read,
                t.read == 1 ? "file" : "files", t.stored, t.renamed, t.skipped);
  const bool kept_left = host::dos_exists(p.kept_data) || host::dos_exists(p.kept_index);
  const char* list_state = "The new Master Ticker List is in use.";
  if (t.undone) {
    list_state = "Your old Master Ticker List is as it was.";
  } else if (kept_left) {
    list_state = "Your old list is kept aside as XXQORXX.DAT and XXQORXX.IDX.";
  } else if (t.restore_asked) {
    list_state = "Your old Master Ticker List was put back as it was.";
  } else if (t.stored == 0) {
    list_state = "The new Master Ticker List is empty.";
  } else if (t.stopped || t.failed) {
    list_state = "The Master Ticker List holds only what was stored.";
  }
  char unlisted[96];
  std::snprintf(unlisted, sizeof unlisted, "%s ticker data %s could not be listed.",
                grouped(t.unlisted).c_str(), t.unlisted == 1 ? "file" : "files");
  if (t.full) {
    const char* lines[] = {how, unlisted, counts, list_state};
    vrn::show_notice_box(kIncludeTitle, lines, 4);
    return;
  }
  const char* lines[] = {how, counts, list_state};
  vrn::show_notice_box(kIncludeTitle, lines, 3);
}

}  // namespace

int16_t confirm_delete(int16_t list_kind) {
  const DeleteWarning& w = kDeleteWarnings[list_kind == kAccountListKind ? 1 : 0];
  vrn::SavedArea saved = vrn::save_area(8, 5, 16, 75);
  draw_dialog_box(8, 5, 16, 75, w.title);
  const vrn::ColourPair text = settings.dialog_text_colours;
  for (int i = 0; i < 3; ++i) vrn::write_text_at(static_cast<int16_t>(10 + i), 14, text, w.lines[i]);
  vrn::write_text_at(14, 12, text, w.lines[3]);
  const int16_t answer = vrn::ask_dialog_answer(14, 68, settings.field_colours, true, 0, vrn::keys::enter);
  vrn::restore_area(&saved);
  return answer;
}

int16_t confirm_reduce(vrn::DayNumber new_first, char* const* fields) {
  vrn::SavedArea saved = vrn::save_area(6, 3, 14, 76);
  draw_dialog_box(6, 3, 14, 76, " REDUCE TICKER DATA FILE ");
  const vrn::ColourPair text = settings.dialog_text_colours;
  char line[96];
  std::snprintf(line, sizeof line, "Data exists for %s and the first data date has been changed.",
                fields[vrn::kFieldSymbol]);
  vrn::write_text_at(8, 8, text, line);
  vrn::write_text_at(10, 8, text, "Do you want to reduce the size of the ticker data file Y/N?");
  const int16_t answer = vrn::ask_dialog_answer(10, 68, settings.field_colours, true, 0, vrn::keys::enter);
  // A rebuild cannot start while an earlier one's temporary file is there.
  if (answer == 1 && clear_rebuild_leftover(fields[vrn::kFieldSymbol]))
    vrn::rebuild_price_file(12, 18, 55, new_first, 0, fields);
  vrn::restore_area(&saved);
  return answer;
}

int16_t confirm_interruption(bool kept_aside, const char* name) {
  vrn::SavedArea saved = vrn::save_area(8, 6, 18, 75);
  const vrn::ColourPair frame = settings.dialog_frame_colours;
  const vrn::ColourPair text = settings.dialog_text_colours;
  vrn::open_window(6, 8, 75, 18, 4, frame.foreground, frame.background, frame.foreground, "");
  vrn::scroll_window(0, text.foreground, text.background, 9, 7, 17, 74, 1);
  char line[120];
  std::snprintf(line, sizeof line, "You have interrupted the creation of the %s. If", name);
  vrn::write_text_at(11, 8, text, line);
  std::snprintf(line, sizeof line, "you escape processing at this time your %s will", name);
  vrn::write_text_at(12, 8, text, line);
  vrn::write_text_at(13, 8, text, "be incomplete.");
  const vrn::ColourPair echo{settings.notice_colours.foreground, text.background};
  int16_t result = kInterruptionGoOn;
  bool ask_stop = true;
  if (kept_aside) {
    vrn::write_text_at(13, 23, text, "Or you have the option of restoring your old");
    vrn::write_text_at(14, 8, text, name);
    std::snprintf(line, sizeof line, "Do you want to restore your %s Files Y/N?", name);
    vrn::write_text_at(15, 10, text, line);
    if (vrn::ask_dialog_answer(15, 67, echo, false, 0, 0) == 1) {
      result = kInterruptionRestore;
      ask_stop = false;
    }
  }
  if (ask_stop) {
    vrn::write_text_at(16, 20, text, "Do you want to stop processing Y/N?");
    if (vrn::ask_dialog_answer(16, 56, echo, false, 0, 0) == 1) result = kInterruptionStop;
  }
  vrn::restore_area(&saved);
  return result;
}

int16_t settle_leftover_list() {
  ListPaths p;
  if (!make_list_paths(&p)) return kLeftoverNone;
  const bool data = host::dos_exists(p.kept_data);
  const bool index = host::dos_exists(p.kept_index);
  if (!data && !index) return kLeftoverNone;
  vrn::show_help(kHelpLeftoverList);
  vrn::SavedArea saved = vrn::save_area(kLeftoverTop, kLeftoverLeft, kLeftoverBottom, kLeftoverRight);
  draw_dialog_box(kLeftoverTop, kLeftoverLeft, kLeftoverBottom, kLeftoverRight,
                  " KEPT-ASIDE MASTER TICKER LIST ");
  const int16_t result = data && index ? settle_whole_pair(p)
                         : data        ? settle_half_pair(p.kept_data, p.kept_index)
                                       : settle_half_pair(p.kept_index, p.kept_data);
  vrn::restore_area(&saved);
  return result;
}

void include_new_data_files() {
  // 1. The screen and the 16 field buffers.
  draw_ticker_list_screen();
  const vrn::WindowColours& w = settings.window_colours;
  vrn::write_text_at(0, 26, vrn::ColourPair{w.title_foreground, w.background},
                     " Include New Data Files ");
  vrn::set_cursor(3, 1);
  char* fields[kTickerFieldCount + 1] = {};
  for (int f = 1; f <= kTickerFieldCount; ++f) {
    fields[f] = static_cast<char*>(vrn::allocate_cleared(static_cast<uint16_t>(kTickerFieldWidths[f] + 1), 1, 1));
  }
  const vrn::RecordMap map{fields, kTickerFieldOffsets, vrn::shared_field_numbers,
                           static_cast<uint16_t>(kTickerFieldCount), kTickerRecordLength};

  ListPaths paths;
  KeptAside kept;
  // The whole run is one change of the package: the old list moved aside,
  // the new one built, data files renamed to their symbols, and the old
  // list deleted or put back land together when the run ends.  A program
  // that dies on the way leaves every file as it was before the run.  The
  // new list is held in memory until then (32,767 records of 128 bytes and
  // their index come to about 6 MB).
  vrn::PackageChange change;
  // 2-3. A list kept aside by a run that did not finish is settled first:
  // this run needs the XXQORXX names, and a restored old list is what the
  // user asked for, so the run ends there.  Then the old list aside and
  // the new one opened; a new list whose first writes failed (a full disk)
  // is not a list to build on.
  char key[vrn::kKeyBufferSize] = {};
  bool opened = false;
  const char* not_run = "Nothing was done: the ticker data path is too long.";
  const char* list_state = nullptr;
  if (make_list_paths(&paths)) {
    const int16_t leftover = settle_leftover_list();
    if (leftover == kLeftoverNone || leftover == kLeftoverDeleted) change.begin();
    if (leftover == kLeftoverRestored) {
      not_run = "Your old Master Ticker List was restored; nothing else was done.";
      list_state = "Start Include New Data Files again to build the list anew.";
    } else if (leftover == kLeftoverKept) {
      not_run = "Nothing was done: the kept-aside list is still there.";
    } else if (vrn::play_back_pair_journal(paths.base) != 0) {
      // A journal left by a program that died in the list holds changes
      // of the old list; moved aside without it, the old list would lack
      // them and the new one would have them played onto it.
      not_run = "Nothing was done: the journal of your old list could not be played back.";
      list_state = "Your old Master Ticker List is still in use.";
    } else if (!keep_old_list_aside(paths, &kept)) {
      not_run = "Nothing was done: your old list could not be moved aside.";
      list_state = "Your old Master Ticker List is still in use.";
    } else {
      std::memcpy(key, paths.base, std::strlen(paths.base) + 1);  // shorter than a key: checked above
      const uint32_t errors = vrn::file_errors_shown();
      opened = vrn::keyed_access(0, 0, 'O', key, map) == 0;
      if (opened && vrn::file_errors_shown() != errors) {
        key[0] = '\0';
        vrn::keyed_access(0, 0, 'C', key, map);
        opened = false;
      }
      // Without a new list the old one goes back as it was.
      if (!opened && kept.data) restore_old_list(paths, kept);
      not_run = "Nothing was done: the new Master Ticker List could not be made.";
      list_state = host::dos_exists(paths.kept_data) ? "Your old list is kept aside as XXQORXX.DAT."
                                                     : "Your old Master Ticker List is as it was.";
    }
  }

  if (opened) {
    // 4. One record for each ticker data file.
    bool restore = false;
    bool failed = false;  // a file error stopped the run
    IncludeTally tally;
    int16_t row = 2;
    Pacer pacer;
    // Esc is answered from the start: while the names are gathered and
    // between files.  The question of a stop leaves the run as it is.
    const auto asked_to_stop = [&] {
      if (!vrn::escape_pressed()) return false;
      const int16_t answer = confirm_interruption(kept.whole(), kInterruptedName);
      if (answer == kInterruptionRestore) restore = true;
      if (answer == kInterruptionGoOn) return false;
      tally.stopped = true;
      return true;
    };
    const std::vector<std::string> names = find_ticker_data_files([&](size_t count) {
      if (!pacer.due()) return false;
      show_progress(grouped(count) + " files found");
      return asked_to_stop();
    });
    tally.found = names.size();
    if (!tally.stopped) show_progress("0 of " + grouped(tally.found) + " files");
    for (const std::string& name : names) {
      if (tally.stopped) break;
      ++tally.looked_at;
      vrn::blank_cells(kNameRow, 1, 24);
      vrn::write_text_at(kNameRow, 1, settings.field_colours, name.c_str());
      char symbol[vrn::kSymbolWidth + 1] = {};
      int16_t result = -1;
      if (symbol_of_file_name(name, symbol)) result = record_from_header(symbol, fields);
      bool stop = result > 0;
      if (stop) {
        failed = true;
        tally.error_file = name;
      }
      if (result < 0) ++tally.skipped;
      if (result == 0) {
        ++tally.read;
        if (++row > kListLastRow) {
          row = kListLastRow;
          const vrn::ColourPair c = settings.field_colours;
          vrn::scroll_window(1, c.foreground, c.background, kListFirstRow, kListLeft, kListLastRow,
                             kListRight, 0);
          const char bar[2] = {static_cast<char>(179), '\0'};
          vrn::write_text_at(kListLastRow, kSeparatorColumn, vrn::ColourPair{w.frame_foreground, w.background}, bar);
        }
        // A file renamed on another disk keeps its symbol in the header;
        // the file takes that name when it is free.
        const char* header_symbol = fields[vrn::kFieldSymbol];
        char old_path[vrn::kPricePathSize], new_path[vrn::kPricePathSize];
        if (!is_symbol_text(header_symbol)) {
          // A header whose symbol could not have been typed lists the
          // file's own, and the file keeps its name.
          copy_field(fields, vrn::kFieldSymbol, symbol);
        } else if (!same_over(header_symbol, symbol, std::strlen(symbol)) &&
            vrn::price_file_name(new_path, header_symbol, 0) == 0 &&
            vrn::price_file_name(old_path, symbol, 0) == 0) {
          if (!host::dos_exists(new_path) && host::dos_rename(old_path, new_path).ok()) ++tally.renamed;
        } else if (!vrn::is_file_symbol(header_symbol)) {
          // A header whose symbol cannot name a file lists the file's own.
          copy_field(fields, vrn::kFieldSymbol, symbol);
        }
        show_ticker_fields(row, fields);
        std::snprintf(key, sizeof key, "%s", fields[vrn::kFieldSymbol]);
        // The engine shows a failed write in a box and goes on; a store
        // that met one ends the run.
        const uint32_t errors = vrn::file_errors_shown();
        const int16_t stored = vrn::keyed_access(0, 0, 'S', key, map);
        if (stored == vrn::kStoreFull && vrn::file_errors_shown() == errors) {
          // The list can take no more: the run ends with what it holds,
          // and the window shows no ticker that is not in it.
          clear_ticker_fields(row);
          stop = true;
          tally.full = true;
          tally.unlisted = tally.found - tally.looked_at + 1;
        } else if (stored <= 0 || vrn::file_errors_shown() != errors) {
          stop = true;
          failed = true;
        } else {
          ++tally.stored;
        }
      }
      if (!stop && pacer.due()) {
        show_progress(grouped(tally.looked_at) + " of " + grouped(tally.found) + " files");
        stop = asked_to_stop();
      }
      for (int f = 1; f <= kTickerFieldCount; ++f) std::memset(fields[f], 0, static_cast<size_t>(kTickerFieldWidths[f]) + 1);
      if (stop) break;
    }
    // The row shows where the run ended, not the last paced look at it.
    show_progress(grouped(tally.looked_at) + " of " + grouped(tally.found) + " files");

    // 5. Exactly one list is left under TICLIST.  The old one is deleted
    // only after a run that read every file, or when the user chose to
    // keep what was built.
    key[0] = '\0';
    if (vrn::keyed_access(0, 0, 'C', key, map) != 0) failed = true;
    if (failed && kept.whole()) restore = ask_restore_after_failure();
    if (restore) restore_old_list(paths, kept);
    else delete_kept_list(paths, kept);
    tally.failed = failed;
    tally.restore_asked = restore;
    if (const int error = change.commit(); error != 0) {
      // A full disk at the end: every file is as it was before the run.
      vrn::report_change_failure(error, paths.data);
      tally.failed = true;
      tally.undone = true;
    }
    say_what_include_did(tally, paths);
  } else {
    if (const int error = change.commit(); error != 0) vrn::report_change_failure(error, paths.data);
    say_include_did_not_run(not_run, list_state);
  }

  // 6.
  for (int f = 1; f <= kTickerFieldCount; ++f) vrn::release_memory(fields[f], 1);
}

}  // namespace vrnmod1
