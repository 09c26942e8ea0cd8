// vrn-prices: looks into the price files of a package without changing
// them.  Run in the package directory (where QORPARMS.IDX is).
//
//   vrn-prices dump SYMBOL [FROM TO]   the header and the days with data,
//                                      prices in the ticker's display type
//   vrn-prices header SYMBOL           the header fields only
//   vrn-prices [dump|header] --help, vrn-prices --version
//
// FROM and TO are dates in the package's date order (for example
// 07/02/93) or day numbers prefixed with "#" (#4931).  The file is read
// from a copy in memory, so looking at it never grows or rewrites it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/headless.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/package_lock.h"
#include "vrnlib/frame/parameter_record.h"
#include "vrnlib/frame/program_info.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/prices/price_file_internal.h"
#include "vrnlib/prices/price_files.h"
#include "vrnlib/prices/price_text.h"

namespace {

struct Subcommand {
  const char* name;
  const char* usage;  // its usage line and what it does
};

constexpr Subcommand kSubcommands[] = {
    {"dump",
     "usage: vrn-prices dump SYMBOL [FROM TO]\n"
     "Shows the header of the ticker (or group) data file of SYMBOL and its days\n"
     "with data, from FROM to TO (default: the whole file), prices in the ticker's\n"
     "display type.  FROM and TO are dates in the package's date order (07/02/93)\n"
     "or day numbers after \"#\" (#4931).  Run it in the package directory.\n"},
    {"header",
     "usage: vrn-prices header SYMBOL\n"
     "Shows the header fields of the ticker (or group) data file of SYMBOL.\n"
     "Run it in the package directory.\n"},
};

constexpr vrn::ProgramInfo kInfo{
    "vrn-prices",
    "usage: vrn-prices dump SYMBOL [FROM TO]\n"
    "       vrn-prices header SYMBOL\n"
    "       vrn-prices [dump|header] --help | --version\n"
    "Shows a ticker data file (SYMBOL.DTA) or group data file (SYMBOL.IDD) of the\n"
    "package in the current directory as text, read from a copy in memory, so the\n"
    "file never changes.  It reads QORPARMS.IDX for the data directories and the\n"
    "date order, and holiday.idx, to which it adds the holidays of a year the file\n"
    "lacks, as the modules do.  It holds the package lock (VRN.LCK) shared while it\n"
    "runs: it is refused while the shell or a module has the package, and they are\n"
    "refused while it reads.\n"
    "  dump    the header and the days with data (FROM TO: dates or #day numbers)\n"
    "  header  the header fields only\n"
    "Results on standard output.  Exit status 0 when all is well, 1 when there is\n"
    "no package or no data file, 2 on wrong usage.\n"};

int usage() {
  std::fputs(kInfo.usage, stderr);
  return 2;
}

std::vector<uint8_t> read_whole_file(const std::string& path) {
  std::vector<uint8_t> bytes;
  const int16_t handle = host::dos_open(path, host::OpenMode::read).handle();
  if (handle < 0) return bytes;
  uint8_t chunk[4096];
  for (int i = 0; i < 65536; ++i) {
    const int32_t count = host::dos_read(handle, chunk, sizeof chunk).count();
    if (count <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  host::dos_close(handle);
  return bytes;
}

vrn::DayNumber date_argument(const char* text) {
  if (text[0] == '#') return vrn::day_number_from_digits(text + 1);
  return static_cast<vrn::DayNumber>(vrn::parse_date(text));
}

}  // namespace

int main(int argc, char** argv) {
  if (vrn::answer_info_request(kInfo, argc, argv)) return 0;
  if (argc == 3 && std::strcmp(argv[2], "--help") == 0) {
    for (const Subcommand& sub : kSubcommands) {
      if (std::strcmp(argv[1], sub.name) == 0) {
        std::fputs(sub.usage, stdout);
        return 0;
      }
    }
    return usage();
  }
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const char* symbol = argv[2];
  if (command != "dump" && command != "header") return usage();
  if (command == "dump" && argc != 3 && argc != 5) return usage();

  host::start_headless();
  if (!host::dos_exists(vrn::kParameterFileName)) {
    std::fprintf(stderr, "vrn-prices: no QORPARMS.IDX here; run it in a package directory\n");
    return 1;
  }
  // Shared: other readers are welcome, a writer is not (holiday.idx may
  // gain a year here, as the modules add one).
  vrn::PackageLock lock;
  if (vrn::take_package_lock(host::file_system(), "", host::LockKind::shared,
                             vrn::this_process_holder("vrn-prices"), &lock) != vrn::LockState::held) {
    vrn::report_lock_refusal("vrn-prices", lock);
    return 1;
  }
  vrn::load_settings();

  char path[vrn::kPricePathSize];
  char ticker_path[vrn::kPricePathSize];
  bool group = false;
  if (vrn::price_file_name(path, symbol, 0) != 0) {
    std::fprintf(stderr, "vrn-prices: %s names no file\n", symbol);
    return 1;
  }
  std::memcpy(ticker_path, path, sizeof path);
  if (!host::dos_exists(path)) {
    vrn::price_file_name(path, symbol, 1);
    group = true;
  }
  std::vector<uint8_t> bytes = read_whole_file(path);
  if (bytes.empty()) {
    if (group && !host::dos_exists(path)) {
      std::fprintf(stderr, "vrn-prices: no ticker data file %s and no group data file %s for %s\n",
                   vrn::display_path(ticker_path).c_str(), vrn::display_path(path).c_str(), symbol);
    } else {
      std::fprintf(stderr, "vrn-prices: %s is empty or cannot be read\n",
                   vrn::display_path(path).c_str());
    }
    return 1;
  }
  const size_t size = bytes.size();
  bytes.resize((size + 511) / 512 * 512 < 512 ? 512 : (size + 511) / 512 * 512, 0);
  const uint8_t* h = bytes.data();

  char text[40];
  vrn::DayNumber first, last, final_date;
  char storage, security, display;
  std::printf("file         %s (%zu bytes, %zu blocks)\n", vrn::display_path(path).c_str(), size,
              (size + 511) / 512);
  if (!group) {
    static const char* kNames[12] = {"", "symbol", "name", "security type", "storage type",
                                     "display type", "market", "user report code", "options",
                                     "status", "first data date", "option base"};
    for (int f = 1; f <= vrn::kTickerHeaderFieldCount; ++f) {
      vrn::get_text(h, vrn::kTickerHeaderFields[f].offset, text, vrn::kTickerHeaderFields[f].width);
      std::printf("%-16s %s\n", kNames[f], text);
    }
    vrn::get_text(h, vrn::kTickerSignatureOffset, text, 5);
    std::printf("signature    %s\n", text);
    first = vrn::get_word_biased(h, vrn::kTickerFirstDateOffset);
    last = vrn::get_word_biased(h, vrn::kTickerLastDateOffset);
    final_date = vrn::get_word_biased(h, vrn::kTickerLastFinalDateOffset);
    security = static_cast<char>(h[43]);
    storage = static_cast<char>(h[44]);
    display = static_cast<char>(h[45]);
  } else {
    vrn::get_text(h, vrn::kGroupSymbolField.offset, text, vrn::kGroupSymbolField.width);
    std::printf("group        %s\n", text);
    vrn::get_text(h, vrn::kGroupNameField.offset, text, vrn::kGroupNameField.width);
    std::printf("name         %s\n", text);
    std::printf("codes        %c %c\n", h[40] ? h[40] : ' ', h[41] ? h[41] : ' ');
    vrn::get_text(h, vrn::kGroupSignatureOffset, text, 5);
    std::printf("signature    %s\n", text);
    first = vrn::get_word_biased(h, vrn::kGroupFirstDateOffset);
    last = vrn::get_word_biased(h, vrn::kGroupLastDateOffset);
    final_date = vrn::get_word_biased(h, vrn::kGroupLastFinalDateOffset);
    security = static_cast<char>(h[40]);
    storage = 'D';
    display = 'D';
  }
  std::printf("first date   %s (%d)\n", vrn::format_date(first), first);
  std::printf("last date    %s (%d)\n", vrn::format_date(last), last);
  std::printf("end of day   %s (%d)\n", vrn::format_date(final_date), final_date);
  if (command == "header") return 0;

  vrn::DayNumber from = first, to = last;
  if (argc == 5) {
    from = date_argument(argv[3]);
    to = date_argument(argv[4]);
  }
  if (from < first) from = first;
  const int16_t record_size = vrn::price_record_size(storage, security);
  std::printf("records      %d bytes, %d a block\n", record_size, 512 / record_size);
  std::printf("%-9s %-12s %-12s %-12s %-12s %s\n", "date", "open", "high", "low", "close", "volume");
  for (int32_t d = from; d <= to; ++d) {
    const vrn::PriceSlot slot = vrn::locate_price_day(first, static_cast<vrn::DayNumber>(d), record_size);
    if (slot.block == 0 || vrn::weekday_of_day(d) > 4) continue;
    const size_t at = (static_cast<size_t>(slot.block) - 1) * 512 + static_cast<size_t>(slot.offset);
    if (at + static_cast<size_t>(record_size) > size) break;
    vrn::PriceRecord r;
    vrn::price_internal::unpack_price_record(bytes.data() + (static_cast<size_t>(slot.block) - 1) * 512,
                                             slot.offset, security, storage, &r);
    if (r.open == 0 && r.high == 0 && r.low == 0 && r.close == 0 && r.volume == 0) continue;
    char o[vrn::kPriceTextSize], hi[vrn::kPriceTextSize], lo[vrn::kPriceTextSize], c[vrn::kPriceTextSize];
    std::printf("%-9s %-12s %-12s %-12s %-12s %u%s\n", vrn::format_date(static_cast<vrn::DayNumber>(d)),
                vrn::price_text(r.open, display, o), vrn::price_text(r.high, display, hi),
                vrn::price_text(r.low, display, lo), vrn::price_text(r.close, display, c),
                static_cast<uint32_t>(r.volume),
                vrn::weekday_or_holiday(static_cast<vrn::DayNumber>(d)) == 7 ? "  (holiday)" : "");
  }
  return 0;
}
