// Check and Repair; see package_check.h.
#include "shell/package_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <algorithm>

#include "host/dos_files.h"
#include "shell/shell_dialogs.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/keyed/keyed_repair.h"
#include "vrnlib/prices/market_data.h"
#include "vrnlib/prices/price_files.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn::shell {

namespace {

constexpr char kTitle[] = " Check and Repair ";
constexpr char kKeptListName[] = "XXQORXX";
// Damaged ticker data files named one by one; more are counted.
constexpr int kMostFilesNamed = 8;

bool exists(const std::string& path) { return host::dos_exists(path); }

// Reads block 1 of a file through a read-only open; the byte count read,
// -1 when the file cannot be opened or read.
int32_t read_first_block(const std::string& path, uint8_t* block) {
  std::memset(block, 0, 512);
  const int16_t handle = host::dos_open(path, host::OpenMode::read).handle();
  if (handle < 5) return -1;
  const int32_t count = host::dos_read_at(handle, 0, block, 512).count();
  host::dos_close(handle);
  return count;
}

std::string last_name(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The first n (1 to 9) for which neither BASE.<a>n nor BASE.<b>n exists,
// 0 when none is free: a kept-aside name never overwrites a file.
int free_aside_digit(const std::string& base, const char* a, const char* b) {
  for (int n = 1; n <= 9; ++n) {
    const std::string d = std::to_string(n);
    if (!exists(base + "." + a + d) && (b == nullptr || !exists(base + "." + b + d))) return n;
  }
  return 0;
}

CheckItem check_list(const char* name, const char* directory) {
  CheckItem item;
  item.name = name;
  item.path = std::string(directory) + name;
  KeyPlace place;
  uint16_t length = 0;
  known_key_place(name, &place, &length);
  item.record_length = length;
  const bool index = exists(item.path + ".IDX"), data = exists(item.path + ".DAT");
  if (!index && !data) {
    item.state = CheckState::missing;
    item.finding = "not there yet: it is made when first used";
    return item;
  }
  KeyedCheck report;
  if (check_keyed_pair(item.path.c_str(), length, &report)) {
    item.finding = "sound, " + std::to_string(report.keys[0]) + (report.keys[0] == 1 ? " entry" : " entries");
    return item;
  }
  item.state = CheckState::damaged;
  item.finding = std::string("damaged: ") + report.message;
  if (data) {
    item.offer = CheckOffer::rebuild;
  } else {
    item.finding = "damaged: its data file " + std::string(name) + ".DAT is missing";
  }
  return item;
}

// The state of a real file a leftover stands in for.
CheckState ticker_file_state(const std::string& path) {
  if (!exists(path)) return CheckState::missing;
  uint8_t block[512];
  return ticker_header_damage(block, read_first_block(path, block)) == nullptr ? CheckState::sound
                                                                              : CheckState::damaged;
}

void check_kept_list(const CheckItem& list, std::vector<CheckItem>* items) {
  const std::string base = std::string(settings.ticker_data_path) + kKeptListName;
  const bool index = exists(base + ".IDX"), data = exists(base + ".DAT");
  if (!index && !data) return;
  CheckItem item;
  item.name = kKeptListName;
  item.state = CheckState::leftover;
  item.path = base;
  item.real = list.path;
  const char* what = index && data ? "an old list kept aside by an unfinished Include"
                                   : "half of an old list kept aside by an unfinished Include";
  if (list.state == CheckState::sound) {
    item.finding = std::string(what) + "; TICLIST is sound";
    item.offer = CheckOffer::remove;
  } else {
    item.finding = std::string(what) + "; TICLIST is " + (list.state == CheckState::missing ? "missing" : "damaged");
    item.offer = CheckOffer::restore;
  }
  items->push_back(item);
}

void check_reduce_leftover(std::vector<CheckItem>* items) {
  char path[kPricePathSize];
  if (build_price_file_name(path, settings.ticker_data_path, kRebuildTemporarySymbol, kTickerFileExtension) != 0 ||
      !exists(path))
    return;
  CheckItem item;
  item.name = "QORTEMP.DTA";
  item.state = CheckState::leftover;
  item.path = path;
  uint8_t block[512];
  const int32_t count = read_first_block(path, block);
  char symbol[kSymbolWidth + 1] = {};
  get_text(block, 0, symbol, kSymbolWidth);
  char real[kPricePathSize];
  if (ticker_header_damage(block, count) != nullptr || !is_file_symbol(symbol) ||
      price_file_name(real, symbol, 0) != 0) {
    item.finding = "left by a reduce that did not finish; its header names no ticker, left as it is";
    items->push_back(item);
    return;
  }
  item.real = real;
  const CheckState state = ticker_file_state(real);
  item.finding = std::string("the data of ") + symbol + " from a reduce that did not finish; " +
                 last_name(real) + (state == CheckState::sound ? " is sound" : state == CheckState::missing ? " is missing" : " is damaged");
  item.offer = state == CheckState::sound ? CheckOffer::remove : CheckOffer::restore;
  items->push_back(item);
}

// QORTEMP.IDD: a group/sector data file's reduce that did not finish.  Its
// header names the group without the "$" its file name has.
void check_group_reduce_leftover(std::vector<CheckItem>* items) {
  char path[kPricePathSize];
  if (build_price_file_name(path, settings.group_sector_data_path, kRebuildTemporarySymbol,
                            kGroupFileExtension) != 0 ||
      !exists(path))
    return;
  CheckItem item;
  item.name = "QORTEMP.IDD";
  item.state = CheckState::leftover;
  item.path = path;
  uint8_t block[512];
  const bool signed_header = read_first_block(path, block) == 512 &&
                             std::memcmp(block + kGroupSignatureOffset, kGroupSignature, 5) == 0;
  char name[kGroupSymbolField.width + 1] = {};
  get_text(block, kGroupSymbolField.offset, name, kGroupSymbolField.width);
  const std::string symbol = std::string("$") + name;
  char real[kPricePathSize];
  if (!signed_header || name[0] == '\0' || !is_file_symbol(symbol.c_str()) ||
      price_file_name(real, symbol.c_str(), 1) != 0) {
    item.finding = "left by a reduce that did not finish; its header names no group, left as it is";
    items->push_back(item);
    return;
  }
  item.real = real;
  CheckState state = CheckState::missing;
  if (exists(real)) {
    const bool sound = read_first_block(real, block) == 512 &&
                       std::memcmp(block + kGroupSignatureOffset, kGroupSignature, 5) == 0;
    state = sound ? CheckState::sound : CheckState::damaged;
  }
  item.finding = "the data of " + symbol + " from a reduce that did not finish; " + last_name(real) +
                 (state == CheckState::sound ? " is sound" : state == CheckState::missing ? " is missing" : " is damaged");
  item.offer = state == CheckState::sound ? CheckOffer::remove : CheckOffer::restore;
  items->push_back(item);
}

void check_ticker_files(std::vector<CheckItem>* items) {
  const std::string directory = settings.ticker_data_path;
  host::FindData found;
  int files = 0, damaged = 0;
  std::vector<CheckItem> named;
  for (int r = host::dos_find_first(directory + "*.DTA", 0, &found); r == 0; r = host::dos_find_next(&found)) {
    std::string upper = found.name;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (upper == "QORTEMP.DTA") continue;
    ++files;
    uint8_t block[512];
    const char* damage = ticker_header_damage(block, read_first_block(directory + found.name, block));
    if (damage == nullptr) continue;
    ++damaged;
    if (damaged > kMostFilesNamed) continue;
    CheckItem item;
    item.name = found.name;
    item.state = CheckState::damaged;
    item.path = directory + found.name;
    item.finding = std::string("damaged header: ") + damage + "; left as it is";
    named.push_back(item);
  }
  CheckItem summary;
  summary.name = "Ticker data files";
  summary.finding = std::to_string(files) + (files == 1 ? " file, " : " files, ");
  if (damaged == 0) {
    summary.finding += files == 1 ? "its header sound" : "every header sound";
  } else {
    summary.state = CheckState::damaged;
    summary.finding += std::to_string(damaged) + " with a damaged header";
    if (damaged > kMostFilesNamed) summary.finding += " (the first " + std::to_string(kMostFilesNamed) + " below)";
  }
  items->push_back(summary);
  items->insert(items->end(), named.begin(), named.end());
}

void check_market_file(std::vector<CheckItem>* items) {
  char path[kPricePathSize + 16];
  market_data_path(path, sizeof path);
  CheckItem item;
  item.name = kMarketDataFileName;
  item.path = path;
  uint8_t block[512];
  const int32_t count = exists(path) ? read_first_block(path, block) : -2;
  if (count == -2) {
    item.state = CheckState::missing;
    item.finding = "not there: Market Data cannot be used";
  } else if (count < 512) {
    item.state = CheckState::damaged;
    item.finding = "damaged: shorter than its header; left as it is";
  } else if (get_word_biased(block, kMarketFirstDateOffset) > get_word_biased(block, kMarketLastDateOffset)) {
    item.state = CheckState::damaged;
    item.finding = "damaged: first date after the last date; left as it is";
  } else {
    item.finding = "header sound";
  }
  items->push_back(item);
}

void check_holiday_file(std::vector<CheckItem>* items) {
  CheckItem item;
  item.name = kHolidayFileName;
  item.path = kHolidayFileName;
  if (!exists(item.path)) {
    item.state = CheckState::missing;
    item.finding = "not there: each year's holidays are worked out when first needed";
    items->push_back(item);
    return;
  }
  const int16_t handle = host::dos_open(item.path, host::OpenMode::read).handle();
  std::vector<uint8_t> bytes = handle >= 5 ? read_whole_file(handle) : std::vector<uint8_t>{};
  if (handle >= 5) host::dos_close(handle);
  const size_t records = bytes.size() / kHolidayRecordBytes;
  size_t years = 0;
  std::string wrong;
  for (size_t i = 0; i < records && wrong.empty(); ++i) {
    const int16_t year = get_word(bytes.data() + i * kHolidayRecordBytes, 0);
    if (year == 0) continue;
    if (year != kFirstHolidayYear + static_cast<int>(i))
      wrong = "the record of " + std::to_string(kFirstHolidayYear + i) + " holds year " + std::to_string(year);
    ++years;
  }
  if (!wrong.empty()) {
    item.state = CheckState::damaged;
    item.finding = "damaged: " + wrong + "; left as it is";
  } else if (bytes.size() % kHolidayRecordBytes != 0) {
    item.state = CheckState::damaged;
    item.finding = "damaged: cut inside a year's record; left as it is";
  } else {
    item.finding = "sound, " + std::to_string(years) + (years == 1 ? " year" : " years");
  }
  items->push_back(item);
}

// Keeps the file aside as BASE.<prefix>n, n the first free digit; the
// new name, or empty when none was free or the rename failed.
std::string keep_aside(const std::string& path, const char* prefix, const char* other_prefix) {
  const size_t dot = path.find_last_of('.');
  const std::string base = path.substr(0, dot);
  const int n = free_aside_digit(base, prefix, other_prefix);
  if (n == 0) return "";
  const std::string aside = base + "." + prefix + std::to_string(n);
  return host::dos_rename(path, aside).ok() ? aside : "";
}

bool restore_kept_list(const CheckItem& item, std::string* outcome) {
  const std::string& real = item.real;
  // A damaged list is kept aside whole, both files under one digit, and
  // with them a journal a program left beside it: its changes belong to
  // the damaged list, and an open would play them onto the restored one.
  int n = 0;
  for (int d = 1; d <= 9 && n == 0; ++d) {
    const std::string t = std::to_string(d);
    if (!exists(real + ".IX" + t) && !exists(real + ".DT" + t) && !exists(real + ".JN" + t)) n = d;
  }
  std::string kept;
  for (const char* ext : {".IDX", ".DAT", ".JNL"}) {
    if (!exists(real + ext)) continue;
    if (n == 0) {
      *outcome = "TICLIST could not be kept aside (no free name); nothing was changed.";
      return false;
    }
    const std::string aside = real + (ext[1] == 'I' ? ".IX" : ext[1] == 'D' ? ".DT" : ".JN") + std::to_string(n);
    if (!host::dos_rename(real + ext, aside).ok()) {
      *outcome = "TICLIST" + std::string(ext) + " could not be kept aside; " +
                 (kept.empty() ? "nothing was changed." : "the rest was left as it is.");
      return !kept.empty();
    }
    kept += (kept.empty() ? "" : " and ") + last_name(aside);
  }
  for (const char* ext : {".IDX", ".DAT"}) {
    if (!exists(item.path + ext)) continue;
    if (!host::dos_rename(item.path + ext, real + ext).ok()) {
      *outcome = std::string(kKeptListName) + ext + " could not be renamed to TICLIST" + ext + ".";
      return true;
    }
  }
  *outcome = "The kept list is TICLIST again" + (kept.empty() ? std::string(".") : "; the damaged one is kept as " + kept + ".");
  return true;
}

bool restore_reduce_leftover(const CheckItem& item, std::string* outcome) {
  std::string kept;
  if (exists(item.real)) {
    // TECH.IDD is kept as TECH.ID1, IBM.DTA as IBM.DT1.
    kept = keep_aside(item.real, item.name == "QORTEMP.IDD" ? "ID" : "DT", nullptr);
    if (kept.empty()) {
      *outcome = last_name(item.real) + " could not be kept aside; nothing was changed.";
      return false;
    }
  }
  if (!host::dos_rename(item.path, item.real).ok()) {
    *outcome = item.name + " could not be renamed to " + last_name(item.real) + ".";
    return !kept.empty();
  }
  *outcome = item.name + " is " + last_name(item.real) + " again" +
             (kept.empty() ? std::string(".") : "; the damaged one is kept as " + last_name(kept) + ".");
  return true;
}

bool remove_leftover(const CheckItem& item, std::string* outcome) {
  bool removed = false;
  if (item.name == kKeptListName) {
    for (const char* ext : {".IDX", ".DAT"})
      if (exists(item.path + ext)) removed = host::dos_delete(item.path + ext).ok() || removed;
  } else {
    removed = host::dos_delete(item.path).ok();
  }
  *outcome = item.name + (removed ? " was removed." : " could not be removed.");
  return removed;
}

bool rebuild_list(const CheckItem& item, std::string* outcome) {
  KeyPlace place;
  uint16_t length = 0;
  if (!known_key_place(item.name, &place, &length)) {
    *outcome = item.name + ": where its records hold their key is not known.";
    return false;
  }
  KeyedRepair report;
  if (!repair_keyed_pair(item.path.c_str(), length, place, &report)) {
    *outcome = item.name + " was not rebuilt: " + report.message;
    return false;
  }
  *outcome = item.name + " rebuilt: " + std::to_string(report.keys_rebuilt) + " of " +
             std::to_string(report.live) + " records indexed; the damaged pair is kept as " +
             last_name(report.aside_index) + (report.aside_data.empty() ? "" : " and " + last_name(report.aside_data)) +
             (report.aside_journal.empty() ? "" : ", with its unreadable journal as " + last_name(report.aside_journal)) + ".";
  const size_t unindexed = report.empty_keys.size() + [&] {
    size_t n = 0;
    for (const RepairDuplicate& d : report.duplicates) n += d.others.size();
    return n;
  }();
  if (unindexed > 0) *outcome += " " + std::to_string(unindexed) + " kept unindexed (no key or a key twice).";
  return true;
}

}  // namespace

std::vector<CheckItem> check_package() {
  std::vector<CheckItem> items;
  const CheckItem tickers = check_list("TICLIST", settings.ticker_data_path);
  check_kept_list(tickers, &items);
  check_reduce_leftover(&items);
  check_group_reduce_leftover(&items);
  items.push_back(tickers);
  items.push_back(check_list("ACCLIST", settings.profit_manager_data_path));
  items.push_back(check_list("COMMIS", settings.profit_manager_data_path));
  check_ticker_files(&items);
  check_market_file(&items);
  check_holiday_file(&items);
  return items;
}

bool carry_out_offer(const CheckItem& item, std::string* outcome) {
  if (item.offer == CheckOffer::rebuild) return rebuild_list(item, outcome);
  if (item.offer == CheckOffer::none) {
    *outcome = "";
    return false;
  }
  // The renames and deletes of a restore or removal land together or not
  // at all.
  PackageChange change;
  change.begin();
  const bool changed = item.offer == CheckOffer::remove ? remove_leftover(item, outcome)
                       : item.name == kKeptListName    ? restore_kept_list(item, outcome)
                                                        : restore_reduce_leftover(item, outcome);
  if (const int error = change.commit(); error != 0) {
    report_change_failure(error, item.path.c_str());
    *outcome = item.name + ": the change could not be made; every file is as it was.";
    return false;
  }
  return changed;
}

namespace {

constexpr int16_t kFirstRow = 2, kLastRow = 21;
constexpr int kNameWidth = 18;

// Cuts a line into rows of at most `width` characters at spaces.
std::vector<std::string> wrap_line(const std::string& text, size_t width) {
  std::vector<std::string> rows;
  std::string rest = text;
  while (rest.size() > width) {
    size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    rows.push_back(rest.substr(0, cut));
    rest = rest.substr(cut + (rest[cut] == ' ' ? 1 : 0));
  }
  rows.push_back(rest);
  return rows;
}

// The state of the package now, then what the first check found wrong and
// what was done, each on rows of its own; the notes go before the items
// when the screen is short of rows, since they are what the user has not
// seen elsewhere.
void draw_check_screen(const std::vector<CheckItem>& items, const std::vector<std::string>& notes) {
  const Settings& s = settings;
  clear_screen_coloured(s.screen_colours);
  draw_box(0, 22, 0, 79, 3, s.window_colours.frame_foreground, s.window_colours.background,
           s.window_colours.title_foreground, kTitle);
  scroll_window(0, s.screen_colours.foreground, s.screen_colours.background, 1, 1, 21, 78, 0);
  std::vector<std::string> note_rows;
  for (const std::string& n : notes)
    for (const std::string& r : wrap_line(n, 76)) note_rows.push_back(r);
  const int room = kLastRow - kFirstRow + 1;
  const int note_room = note_rows.empty() ? 0 : std::min<int>(static_cast<int>(note_rows.size()) + 1, room - 1);
  const int item_rows = std::min<int>(static_cast<int>(items.size()), room - note_room);
  int16_t row = kFirstRow;
  for (int i = 0; i < item_rows; ++i) {
    const CheckItem& item = items[static_cast<size_t>(i)];
    char line[80];
    std::snprintf(line, sizeof line, "%-*.*s %.*s", kNameWidth, kNameWidth, item.name.c_str(),
                  76 - kNameWidth - 1, item.finding.c_str());
    const bool bad = item.state == CheckState::damaged || item.state == CheckState::leftover;
    write_text_at(row++, 2, bad ? s.notice_colours : s.screen_colours, line);
  }
  if (!note_rows.empty()) ++row;
  for (const std::string& r : note_rows) {
    if (row > kLastRow) break;
    write_text_at(row++, 2, s.input_colours, r.c_str());
  }
}

std::string offer_question(const CheckItem& item) {
  switch (item.offer) {
    case CheckOffer::rebuild: return "Rebuild its index from its records?";
    case CheckOffer::restore: return "Put " + item.name + " back as " + last_name(item.real) + "?";
    case CheckOffer::remove: return "Remove " + item.name + "?";
    case CheckOffer::none: break;
  }
  return "";
}

}  // namespace

void run_check_and_repair() {
  std::set<std::string> passed;  // offers answered No, or tried
  std::vector<std::string> found, done;
  for (const CheckItem& item : check_package())
    if (item.state == CheckState::damaged || item.state == CheckState::leftover)
      found.push_back("Found: " + item.name + ": " + item.finding);
  // Each offer is asked once: the loop ends after at most one round per item.
  for (int round = 0; round < 64; ++round) {
    const std::vector<CheckItem> items = check_package();
    draw_check_screen(items, round == 0 ? std::vector<std::string>{} : done);
    const CheckItem* offered = nullptr;
    for (const CheckItem& item : items) {
      if (item.offer != CheckOffer::none && passed.count(item.name + offer_question(item)) == 0) {
        offered = &item;
        break;
      }
    }
    if (offered == nullptr) break;
    const std::string question = offer_question(*offered);
    passed.insert(offered->name + question);
    const std::string text = offered->name + ": " + offered->finding;
    if (!ask_question(kTitle, text.substr(0, 70).c_str(), question.c_str())) continue;
    if (offered->offer == CheckOffer::remove &&
        !ask_question(kTitle, (offered->name + " holds records that are not in use.").c_str(),
                      "Remove it for good?"))
      continue;
    std::string outcome;
    carry_out_offer(*offered, &outcome);
    if (!outcome.empty()) done.push_back(outcome);
  }
  if (found.empty()) found.push_back("Nothing was found damaged or left over.");
  if (done.empty()) done.push_back("Nothing was changed.");
  found.insert(found.end(), done.begin(), done.end());
  draw_check_screen(check_package(), found);
  show_message_line("Esc returns to the menu.", settings.input_colours);
  for (;;) {
    uint16_t key = 0;
    const bool extended = read_key(&key) != 0;
    if (!extended && (key == keys::esc || key == keys::enter)) return;
  }
}

}  // namespace vrn::shell
