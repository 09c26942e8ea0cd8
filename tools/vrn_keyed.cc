// vrn-keyed: looks into a keyed file pair without changing it.
//   vrn-keyed check BASE [LENGTH]   verify the pair (LENGTH: record length,
//                                   default 128; 0 skips the record checks)
//   vrn-keyed list BASE [KEY]       keys of index KEY (default 0) in order,
//                                   each with its record number
//   vrn-keyed dump BASE PAGE        one index page, field by field
//   vrn-keyed [SUBCOMMAND] --help, vrn-keyed --version
// BASE is the path without the extension.  Exit status 0 when the pair is
// sound (or the listing or dump was made), 1 on damage, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "vrnlib/frame/program_info.h"
#include "vrnlib/keyed/block_io.h"
#include "vrnlib/keyed/byte_fields.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/keyed/keyed_file.h"
#include "vrnlib/keyed/keyed_page.h"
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
};

constexpr vrn::ProgramInfo kInfo{
    "vrn-keyed",
    "usage: vrn-keyed check BASE [LENGTH]\n"
    "       vrn-keyed list BASE [KEY]\n"
    "       vrn-keyed dump BASE PAGE\n"
    "       vrn-keyed [check|list|dump] --help | --version\n"
    "Looks into a keyed file pair, BASE.DAT and BASE.IDX (BASE is the path without\n"
    "the extension, for example TICKERS/TICLIST), and never changes it.\n"
    "  check  verify the pair (LENGTH: the record length, default 128)\n"
    "  list   the keys of an index in order, with their record numbers\n"
    "  dump   one index page, field by field\n"
    "Results on standard output.  Exit status 0 when all is well, 1 when the pair\n"
    "is damaged or cannot be read, 2 on wrong usage.\n"};

int usage() {
  std::fputs(kInfo.usage, stderr);
  return 2;
}

std::vector<uint8_t> read_index(const std::string& base) {
  int16_t h = host::dos_open(base + ".IDX", host::OpenMode::read);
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
