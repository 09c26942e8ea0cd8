// Fuzz target of the rollback journal's reader and playback: a journal is
// put beside a few files in memory and recovered.  Whatever it holds,
// recovery must not crash, must touch no file but the journal and the
// files the journal names in its own directory, and must write only inside
// the ranges the journal records (and cut a file only to its recorded
// original size).  A journal that does not read as valid may at most be
// removed.
//
// Input layout:
//   byte 0  mode: bit 0 clear = the rest is the journal's bytes as they are;
//           set = a journal built from the rest, then poked (bit 1: the
//           checksums made right again after the pokes)
//   built:  durability, state, steps counted, file count, per file (name
//           choice, u16 original size, range count, per range (u16
//           offset, length, fill byte)), step count, per step (kind, from
//           choice, to choice), poke count, pokes of (u16 offset, u8 value)
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "host/change_journal.h"
#include "host/fault_file_system.h"
#include "host/memory_file_system.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t word() {
    const uint16_t lo = byte();
    return static_cast<uint16_t>(lo | (byte() << 8));
  }
};

constexpr const char* kNames[] = {"A.IDX", "B.DTA", "C.NEW", "~CH00001.TMP", "../Z.DAT", "sub/S.DAT",
                                  "",      "FUZZ.JNL", "Z.DAT", "a.idx"};
constexpr const char* kJournal = "pkg/FUZZ.JNL";

std::string name(Input& in) { return kNames[in.byte() % (sizeof kNames / sizeof kNames[0])]; }

uint32_t get32(const std::vector<uint8_t>& j, size_t at) {
  return static_cast<uint32_t>(j[at] | (j[at + 1] << 8) | (j[at + 2] << 16) | (static_cast<uint32_t>(j[at + 3]) << 24));
}
void set32(std::vector<uint8_t>& j, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) j[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Makes every checksum match again, so that pokes reach the checks behind them.
void reseal(std::vector<uint8_t>& j) {
  if (j.size() < host::kJournalBodyOffset) return;
  for (size_t at = host::kJournalBodyOffset; at + 10 <= j.size();) {
    const uint32_t length = get32(j, at + 2);
    if (length < 10 || at + length > j.size()) break;
    set32(j, at + length - 4, host::journal_crc32(std::span(j).subspan(at, length - 4)));
    at += length;
  }
  set32(j, 20, host::journal_crc32(std::span(j).subspan(host::kJournalBodyOffset)));
  set32(j, 24, host::journal_crc32(std::span(j).first(24)));
  set32(j, 40, host::journal_crc32(std::span(j).subspan(32, 8)));
}

std::vector<uint8_t> built_journal(Input& in, uint8_t mode) {
  host::Journal j;
  j.durability = static_cast<host::Durability>(1 + in.byte() % 2);
  const auto state = static_cast<host::JournalState>(1 + in.byte() % 3);
  const uint8_t counted = in.byte();
  for (int files = in.byte() % 4; files > 0; --files) {
    host::JournalFile f;
    f.name = name(in);
    f.original_size = in.word();
    for (int ranges = in.byte() % 4; ranges > 0; --ranges) {
      host::JournalRange r;
      r.offset = in.word();
      r.bytes.assign(in.byte() % 80, in.byte());
      f.ranges.push_back(std::move(r));
    }
    j.files.push_back(std::move(f));
  }
  for (int steps = in.byte() % 5; steps > 0; --steps) {
    host::JournalStep s;
    s.kind = static_cast<host::JournalStepKind>(in.byte() % 4);
    s.from = name(in);
    s.to = name(in);
    j.steps.push_back(std::move(s));
  }
  std::vector<uint8_t> body = host::encode_journal_body(j);
  std::vector<uint8_t> bytes = host::encode_journal_marker(j, body);
  const std::vector<uint8_t> st = host::encode_journal_state(state, counted % 6);
  std::copy(st.begin(), st.end(), bytes.begin() + host::kJournalStateOffset);
  bytes.insert(bytes.end(), body.begin(), body.end());
  for (int pokes = in.byte() % 8; pokes > 0 && !bytes.empty(); --pokes) {
    const uint16_t at = in.word();
    bytes[at % bytes.size()] = in.byte();
  }
  if (mode & 2) reseal(bytes);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const uint8_t mode = in.byte();
  std::vector<uint8_t> journal =
      (mode & 1) ? built_journal(in, mode) : std::vector<uint8_t>(data + in.at, data + size);

  host::MemoryFileSystem mem;
  mem.make_directory("pkg/sub");
  std::vector<uint8_t> a(2048), b(700);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 3);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 5);
  mem.load(host::FileImage{{"pkg/A.IDX", a}, {"pkg/B.DTA", b}, {"pkg/~CH00001.TMP", {1, 2, 3}},
                           {"pkg/sub/S.DAT", {4}}, {"Z.DAT", {5}}, {"other/Z.DAT", {6}}, {kJournal, journal}});
  const host::FileImage before = mem.image();
  host::FaultFileSystem fault(&mem);
  fault.log_writes(true);
  host::RecoveryReport report;
  host::recover_change(fault, kJournal, &report);

  const host::ParsedJournal parsed = host::parse_journal(journal);
  std::set<std::string> named = {kJournal};
  if (parsed.reading == host::JournalReading::valid) {
    for (const host::JournalFile& f : parsed.journal.files) named.insert("pkg/" + f.name);
    for (const host::JournalStep& s : parsed.journal.steps) {
      if (!s.from.empty()) named.insert("pkg/" + s.from);
      named.insert("pkg/" + s.to);
    }
  }
  for (const host::WriteRecord& r : fault.write_log()) {
    if (parsed.reading != host::JournalReading::valid &&
        !(r.kind == host::WriteKind::remove && r.path == kJournal))
      std::abort();  // an unreadable journal may only be removed
    if (!named.count(host::memory_path_key(r.path))) std::abort();
    if (r.kind == host::WriteKind::rename && !named.count(host::memory_path_key(r.to))) std::abort();
    if (r.path == kJournal) {
      if (r.kind == host::WriteKind::write &&
          (r.offset != host::kJournalStateOffset || r.bytes.size() != host::kJournalStateSize))
        std::abort();  // only the state record is rewritten
      continue;
    }
    if (r.kind != host::WriteKind::write && r.kind != host::WriteKind::truncate) continue;
    const host::JournalFile* file = nullptr;
    for (const host::JournalFile& f : parsed.journal.files)
      if ("pkg/" + f.name == r.path) file = &f;
    if (file == nullptr) std::abort();  // bytes go only to files with a record
    if (r.kind == host::WriteKind::truncate) {
      if (r.offset != file->original_size) std::abort();
      continue;
    }
    bool inside = false;
    for (const host::JournalRange& range : file->ranges)
      inside = inside || (r.offset >= range.offset && r.offset + r.bytes.size() <= range.offset + range.bytes.size());
    if (!inside) std::abort();
  }
  // Files that the journal does not name are as they were.
  const host::FileImage after = mem.image();
  for (const auto& [path, bytes] : before) {
    if (named.count(path)) continue;
    auto it = after.find(path);
    if (it == after.end() || it->second != bytes) std::abort();
  }
  return 0;
}
