// vrn-keyed: looks into a keyed file pair, and repairs a damaged index.
//   vrn-keyed check BASE [LENGTH]   verify the pair (LENGTH: record length,
//                                   default 128; 0 skips the record checks)
//   vrn-keyed list BASE [KEY]       keys of index KEY (default 0) in order,
//                                   each with its record number
//   vrn-keyed dump BASE PAGE        one index page, field by field
//   vrn-keyed repair BASE LENGTH [--key-offset N --key-width N]
//                                   rebuild the index from the records
//   vrn-keyed [SUBCOMMAND] --help, vrn-keyed --version
// BASE is the path without the extension.  Exit status 0 when the pair is
// sound (or the listing or dump was made, or the repair done), 1 on damage
// (or a repair that could not be done), 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/headless.h"
#include "host/shell_services.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/frame/package_lock.h"
#include "vrnlib/frame/program_info.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/keyed/keyed_file.h"
#include "vrnlib/keyed/keyed_page.h"
#include "vrnlib/keyed/keyed_repair.h"
#include "vrnlib/keyed/keyed_tree.h"

namespace {

struct Subcommand {
  const char* name;
  const char* usage;  // its usage line and what it does
};

constexpr Subcommand kSubcommands[] = {
    {"check",
     "usage: vrn-keyed check BASE [LENGTH]\n"
     "Verifies the keyed file pair BASE.DAT and BASE.IDX without changing it: the\n"
     "header, every index's pages and key order, the free page and free record\n"
     "lists and the record numbers.  LENGTH is the record length (default 128; 0\n"
     "skips the checks that need it).  Exit status 0 when the pair is sound, 1 with\n"
     "the first damage found.\n"},
    {"list",
     "usage: vrn-keyed list BASE [KEY]\n"
     "Lists the keys of index KEY (0 to 3, default 0) of BASE.IDX in order, each with\n"
     "its record number, one a line (key, tab, number; bytes that are not printable\n"
     "as \\xHH).\n"},
    {"dump",
     "usage: vrn-keyed dump BASE PAGE\n"
     "Shows page PAGE of BASE.IDX field by field (page 1: the header).\n"},
    {"repair",
     "usage: vrn-keyed repair BASE LENGTH [--key-offset N --key-width N]\n"
     "Builds a new BASE.IDX from the records of BASE.DAT (LENGTH: the record\n"
     "length).  Each record keeps its number; its key is the text of its key field\n"
     "up to the first NUL byte.  TICLIST, ACCLIST and COMMIS have 128-byte records\n"
     "with the key at byte 0 (8, 5 and 8 bytes); other lists need --key-offset and\n"
     "--key-width.  Records on the free record list stay free as far as the list\n"
     "holds.  A record without a key, or with the key of another, stays in BASE.DAT\n"
     "unindexed and is named.  The new pair is built and checked beside the old\n"
     "one; then the damaged pair is kept as BASE.IXn and BASE.DTn (n the first of 1\n"
     "to 9 free for both; no file is overwritten), the new pair takes its names and\n"
     "is checked again.  It holds the package lock (VRN.LCK in the nearest directory\n"
     "above BASE with a QORPARMS.IDX) exclusively, and is refused while the shell, a\n"
     "module or another tool has it.  Exit status 0 when the repaired pair is sound,\n"
     "1 when the repair could not be done (nothing was changed).\n"},
};

constexpr vrn::ProgramInfo kInfo{
    "vrn-keyed",
    "usage: vrn-keyed check BASE [LENGTH]\n"
    "       vrn-keyed list BASE [KEY]\n"
    "       vrn-keyed dump BASE PAGE\n"
    "       vrn-keyed repair BASE LENGTH [--key-offset N --key-width N]\n"
    "       vrn-keyed [check|list|dump|repair] --help | --version\n"
    "Looks into a keyed file pair, BASE.DAT and BASE.IDX (BASE is the path without\n"
    "the extension, for example TICKERS/TICLIST); only repair changes it.  check,\n"
    "list and dump take no package lock (a program writing the pair meanwhile can\n"
    "make it look damaged); repair takes the lock (VRN.LCK) exclusively.\n"
    "  check   verify the pair (LENGTH: the record length, default 128)\n"
    "  list    the keys of an index in order, with their record numbers\n"
    "  dump    one index page, field by field\n"
    "  repair  a new index from the records, the damaged pair kept aside\n"
    "Results on standard output.  Exit status 0 when all is well, 1 when the pair\n"
    "is damaged or cannot be read (or repaired), 2 on wrong usage.\n"};

int usage() {
  std::fputs(kInfo.usage, stderr);
  return 2;
}

std::vector<uint8_t> read_index(const std::string& base) {
  int16_t h = host::dos_open(base + ".IDX", host::OpenMode::read).handle();
  if (h < 0) return {};
  std::vector<uint8_t> bytes = vrn::read_whole_file(h);
  host::dos_close(h);
  return bytes;
}

const uint8_t* page_of(const std::vector<uint8_t>& index, uint16_t n) {
  static uint8_t zero[vrn::kPageSize];
  if (n == 0 || static_cast<size_t>(n) * vrn::kPageSize > index.size()) return zero;
  return index.data() + (static_cast<size_t>(n) - 1) * vrn::kPageSize;
}

// A key as text: printable bytes as they are, others as \xHH.
std::string printable(const uint8_t* bytes, int length) {
  std::string s;
  char hex[8];
  for (int i = 0; i < length; ++i) {
    if (bytes[i] >= 0x20 && bytes[i] < 0x7F && bytes[i] != '\\') {
      s += static_cast<char>(bytes[i]);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", bytes[i]);
      s += hex;
    }
  }
  return s;
}

int run_check(const std::string& base, int length) {
  vrn::KeyedCheck report;
  if (!vrn::check_keyed_pair(base.c_str(), static_cast<uint16_t>(length), &report)) {
    std::printf("%s: damaged: %s\n", vrn::display_path(base).c_str(), report.message);
    return 1;
  }
  std::printf("%s: sound; next page %u, next record %u\n", vrn::display_path(base).c_str(),
              report.next_page, report.next_record);
  for (int k = 0; k < vrn::kKeyCount; ++k) {
    if (report.depth[k] > 0)
      std::printf("  index %d: %u keys, %d levels\n", k, report.keys[k], report.depth[k]);
  }
  std::printf("  pages: %u in use, %u free, %u unused; records: %u free, %u unused\n", report.live_pages,
              report.free_pages, report.unused_pages, report.free_records, report.unused_records);
  return 0;
}

int run_list(const std::string& base, int key_number) {
  std::vector<uint8_t> index = read_index(base);
  if (index.size() < static_cast<size_t>(vrn::kPageSize)) {
    std::fprintf(stderr, "%s.IDX: cannot read the header\n", vrn::display_path(base).c_str());
    return 1;
  }
  uint16_t page = vrn::get_uword(index.data(), vrn::kHeaderKeyRoots + 2 * key_number);
  for (int depth = 0; page != 0 && depth < vrn::kMaxDepth; ++depth) {
    const uint8_t* p = page_of(index, page);
    if (!vrn::page_is_sound(p)) break;
    if (vrn::page_kind(p) == vrn::kLeaf) break;
    page = vrn::page_pointer(p, 0);
  }
  // Along the leaf chain, at most as many pages as the file holds.
  size_t limit = index.size() / vrn::kPageSize;
  for (size_t walked = 0; page != 0 && walked < limit; ++walked) {
    const uint8_t* p = page_of(index, page);
    if (!vrn::page_is_sound(p) || vrn::page_kind(p) != vrn::kLeaf) {
      std::fprintf(stderr, "page %u: not a sound leaf; listing stops\n", page);
      return 1;
    }
    for (int k = 1; k <= vrn::page_count(p); ++k)
      std::printf("%s\t%u\n", printable(vrn::key_bytes(p, k), vrn::key_length(p, k)).c_str(),
                  vrn::page_pointer(p, k));
    page = vrn::page_next(p);
  }
  return 0;
}

int run_dump(const std::string& base, int page) {
  std::vector<uint8_t> index = read_index(base);
  if (page < 1 || static_cast<size_t>(page) * vrn::kPageSize > index.size()) {
    std::fprintf(stderr, "%s.IDX: no page %d\n", vrn::display_path(base).c_str(), page);
    return 1;
  }
  const uint8_t* p = page_of(index, static_cast<uint16_t>(page));
  if (page == 1) {
    std::printf("header: opened %.8s %.8s, created %.8s\n", reinterpret_cast<const char*>(p),
                reinterpret_cast<const char*>(p + 10), reinterpret_cast<const char*>(p + vrn::kHeaderCreated));
    std::printf("next page %u, free page head %u, next record %u, free record head %u\n",
                vrn::get_uword(p, vrn::kHeaderNextPage), vrn::get_uword(p, vrn::kHeaderFreePage),
                vrn::get_uword(p, vrn::kHeaderNextRecord), vrn::get_uword(p, vrn::kHeaderFreeRecord));
    std::printf("signature %s\n", std::memcmp(p + vrn::kHeaderSignature, vrn::kIndexSignature, 6) == 0 ? "ok" : "missing");
    for (int k = 0; k < vrn::kKeyCount; ++k) std::printf("key root %d: %u\n", k, vrn::get_uword(p, vrn::kHeaderKeyRoots + 2 * k));
    return 0;
  }
  int n = vrn::page_count(p);
  std::printf("page %d: kind %u (%s), %d keys, previous %u, parent %u, next %u, p[0] %u, end offset %d%s\n", page,
              vrn::page_kind(p), vrn::page_kind(p) == vrn::kLeaf ? "leaf" : "internal", n, vrn::page_previous(p),
              vrn::page_parent(p), vrn::page_next(p), vrn::page_pointer(p, 0), vrn::page_end_offset(p),
              vrn::page_is_sound(p) ? "" : " (NOT SOUND)");
  if (!vrn::page_is_sound(p)) return 1;
  for (int k = 1; k <= n; ++k)
    std::printf("  %2d  off %3d  p %5u  %s\n", k, vrn::key_offset(p, k), vrn::page_pointer(p, k),
                printable(vrn::key_bytes(p, k), vrn::key_length(p, k)).c_str());
  return 0;
}

// A number argument in [low, high]; false when it is not one.
bool parse_number(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

std::string record_list(const std::vector<uint16_t>& records) {
  std::string s;
  size_t shown = records.size() < 20 ? records.size() : 20;
  for (size_t i = 0; i < shown; ++i) s += (i ? ", " : "") + std::to_string(records[i]);
  if (shown < records.size()) s += " and " + std::to_string(records.size() - shown) + " more";
  return s;
}

int run_repair(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string base = argv[2];
  long length = 0, offset = -1, width = -1;
  if (!parse_number(argv[3], 1, vrn::kMaxRecordLength, &length)) return usage();
  for (int i = 4; i < argc; i += 2) {
    long* target = std::strcmp(argv[i], "--key-offset") == 0  ? &offset
                   : std::strcmp(argv[i], "--key-width") == 0 ? &width
                                                              : nullptr;
    if (target == nullptr || i + 1 >= argc || !parse_number(argv[i + 1], 0, length, target)) return usage();
  }
  vrn::KeyPlace place;
  uint16_t list_length = 0;
  const bool known = vrn::known_key_place(base, &place, &list_length);
  if (known && length != list_length) {
    // Keys taken at the wrong spacing would index pieces of records.
    std::fprintf(stderr, "vrn-keyed repair: the records of %s are %u bytes long, not %ld\n",
                 vrn::display_path(base).c_str(), list_length, length);
    return 2;
  }
  if (offset >= 0) place.offset = static_cast<uint16_t>(offset);
  if (width >= 0) place.width = static_cast<uint16_t>(width);
  if (!known && (offset < 0 || width < 0)) {
    std::fprintf(stderr,
                 "vrn-keyed repair: where the records of %s hold their key is not known; give "
                 "--key-offset and --key-width\n",
                 vrn::display_path(base).c_str());
    return 2;
  }
  if (place.width < 1 || place.width > vrn::kMaxKeyLength || place.offset + place.width > length) {
    std::fprintf(stderr, "vrn-keyed repair: the key field must be 1 to 59 bytes inside the record\n");
    return 2;
  }
  // No terminal is taken; the headless machine runs on the real calendar,
  // which stamps the new index header.
  host::start_headless();
  host::set_clock(host::local_date_time());
  // One writer per package: a module with the list open would write its
  // own picture of the index over the repaired one.
  vrn::PackageLock lock;
  if (const std::string package = vrn::package_directory_of(host::host_path(base)); !package.empty() &&
      vrn::take_package_lock(host::file_system(), package, host::LockKind::exclusive,
                             vrn::this_process_holder("vrn-keyed repair"), &lock) != vrn::LockState::held) {
    vrn::report_lock_refusal("vrn-keyed repair", lock);
    return 1;
  }
  vrn::KeyedRepair r;
  const bool repaired = vrn::repair_keyed_pair(base.c_str(), static_cast<uint16_t>(length), place, &r);
  const std::string shown = vrn::display_path(base);
  if (r.records_read > 0 || repaired) {
    if (r.index_missing)
      std::printf("%s: no index file\n", shown.c_str());
    else if (r.damaged_before)
      std::printf("%s: damaged: %s\n", shown.c_str(), r.damage);
    else
      std::printf("%s: sound before the repair\n", shown.c_str());
    std::printf("  records read: %u: %u live, %u on the free list, %zu blank\n", r.records_read, r.live,
                r.free_records, r.blank.size());
    if (r.free_list_cut) std::printf("  %s; the rest is judged by its bytes\n", r.free_list_note);
    if (!r.blank.empty())
      std::printf("  blank records (zero after their first word), left as they are: %s\n",
                  record_list(r.blank).c_str());
    std::printf("  keys rebuilt: %u, from bytes %u to %u of each record\n", r.keys_rebuilt, place.offset,
                place.offset + place.width - 1);
    if (!r.empty_keys.empty())
      std::printf("  records without a key, kept in the data file but not indexed: %s\n",
                  record_list(r.empty_keys).c_str());
    for (const vrn::RepairDuplicate& d : r.duplicates) {
      const auto* k = reinterpret_cast<const uint8_t*>(d.key.data());
      std::printf("  key %s: record %u indexed; the same key in record(s) %s, kept in the data file but not "
                  "indexed\n",
                  printable(k, static_cast<int>(d.key.size())).c_str(), d.indexed, record_list(d.others).c_str());
    }
    if (!r.key_changes.empty()) {
      std::printf("  %zu record(s) named by another key in the damaged index than their key field holds:\n",
                  r.key_changes.size());
      for (size_t i = 0; i < r.key_changes.size() && i < 10; ++i) {
        const vrn::RepairKeyChange& c = r.key_changes[i];
        std::printf("    record %u: %s, now %s\n", c.record,
                    printable(reinterpret_cast<const uint8_t*>(c.old_key.data()), static_cast<int>(c.old_key.size())).c_str(),
                    c.new_key.empty() ? "not indexed"
                                      : printable(reinterpret_cast<const uint8_t*>(c.new_key.data()),
                                                  static_cast<int>(c.new_key.size())).c_str());
      }
      if (r.key_changes.size() > 10) std::printf("    and %zu more\n", r.key_changes.size() - 10);
      if (r.key_changes.size() >= 4 && r.key_changes.size() * 2 > r.keys_rebuilt)
        std::printf("  most keys differ from the damaged index: check LENGTH and the key place; the damaged\n"
                    "  pair is kept aside (below) and can be given its names back\n");
    }
    for (int k = 1; k < vrn::kKeyCount; ++k) {
      if (r.alternate_indexes & (1u << k))
        std::printf("  index %d of the damaged pair is not rebuilt: its keys are not kept in the records\n", k);
    }
  }
  if (!r.aside_data.empty()) {
    if (r.aside_index.empty())
      std::printf("  the data file was kept as %s\n", vrn::display_path(r.aside_data).c_str());
    else
      std::printf("  the damaged pair was kept as %s and %s\n", vrn::display_path(r.aside_index).c_str(),
                  vrn::display_path(r.aside_data).c_str());
  }
  if (!r.aside_journal.empty())
    std::printf("  its journal, which does not read whole, was kept as %s\n", vrn::display_path(r.aside_journal).c_str());
  if (!repaired) {
    std::fflush(stdout);
    std::fprintf(stderr, "vrn-keyed repair: %s: %s\n", shown.c_str(), r.message);
    return 1;
  }
  std::printf("  the repaired pair is sound: %u keys in %d levels, next record %u, %u free records\n",
              r.check.keys[0], r.check.depth[0], r.check.next_record, r.check.free_records);
  return 0;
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
  std::string command = argv[1];
  if (command == "repair") return run_repair(argc, argv);
  std::string base = argv[2];
  if (command == "check") return run_check(base, argc > 3 ? std::atoi(argv[3]) : 128);
  if (command == "list") {
    int key = argc > 3 ? std::atoi(argv[3]) : 0;
    if (key < 0 || key >= vrn::kKeyCount) return usage();
    return run_list(base, key);
  }
  if (command == "dump" && argc > 3) return run_dump(base, std::atoi(argv[3]));
  return usage();
}
