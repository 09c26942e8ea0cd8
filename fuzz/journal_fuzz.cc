// Fuzz target of the redo journal's reader and replay: a journal is put
// beside a few files in memory (its directory and one subdirectory
// allowed) and recovered.  Whatever it holds, recovery must not crash,
// must touch no file but the journal and the files its records name in
// the allowed directories, must write only inside the ranges the records
// give for a file and cut a file only to a length they give for it, and
// may add to the journal only progress records past its last complete
// record.  A damaged journal is left as it is; one without a header may
// only be removed.
//
// Input layout:
//   byte 0  mode: bit 0 clear = the rest is the journal's bytes as they are;
//           set = a journal built from the rest, then poked (bit 1: the
//           records' checksums made right again after the pokes)
//   built:  generation choice, record count, per record (kind choice,
//           sequence choice, then for a change: durability, step count,
//           per step (kind, from choice, to choice), file count, per file
//           (name choice, u16 cut, u16 size, range count, per range (u16
//           offset, length, fill byte)); for progress: steps done), poke
//           count, pokes of (u16 offset, u8 value)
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

constexpr const char* kNames[] = {"A.IDX",    "B.DTA",     "C.NEW", "~CH00001.TMP", "../Z.DAT", "sub/S.DAT",
                                  "",         "FUZZ.JNL",  "Z.DAT", "a.idx",        "sub/T.NEW", "other/Z.DAT",
                                  "/Z.DAT",   "sub//S.DAT"};
constexpr const char* kJournal = "pkg/FUZZ.JNL";
constexpr uint32_t kGeneration = 77;

std::string name(Input& in) { return kNames[in.byte() % (sizeof kNames / sizeof kNames[0])]; }

uint32_t get32(const std::vector<uint8_t>& j, size_t at) {
  return static_cast<uint32_t>(j[at] | (j[at + 1] << 8) | (j[at + 2] << 16) | (static_cast<uint32_t>(j[at + 3]) << 24));
}
void set32(std::vector<uint8_t>& j, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) j[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Makes every record's checksum and the header's match again, so that
// pokes reach the checks behind them.
void reseal(std::vector<uint8_t>& j) {
  if (j.size() < host::kJournalHeaderSize) return;
  set32(j, 24, host::journal_crc32(std::span(j).first(24)));
  for (size_t at = host::kJournalHeaderSize; at + host::kJournalRecordOverhead <= j.size();) {
    const uint32_t length = get32(j, at + 4);
    if (length < host::kJournalRecordOverhead || at + length > j.size()) break;
    set32(j, at + length - 8, host::journal_crc32(std::span(j).subspan(at, length - 8)));
    at += length;
  }
}

std::vector<uint8_t> built_journal(Input& in, uint8_t mode) {
  std::vector<uint8_t> bytes = host::encode_journal_header(kGeneration);
  uint32_t sequence = 0;
  for (int records = in.byte() % 5; records > 0; --records) {
    const uint8_t kind = in.byte();
    const uint8_t order = in.byte();
    const uint32_t generation = (order & 0x80) ? kGeneration + 1 : kGeneration;
    const bool change = (kind & 1) == 0 || sequence == 0;
    if (change) ++sequence;
    const uint32_t number = (order & 0x40) ? order % 4 : sequence;
    std::vector<uint8_t> record;
    if (change) {
      host::JournalChange c;
      c.durability = static_cast<host::Durability>(1 + in.byte() % 2);
      for (int steps = in.byte() % 4; steps > 0; --steps) {
        host::JournalStep s;
        s.kind = static_cast<host::JournalStepKind>(in.byte() % 4);
        s.from = name(in);
        s.to = name(in);
        c.steps.push_back(std::move(s));
      }
      for (int files = in.byte() % 4; files > 0; --files) {
        host::JournalFile f;
        f.name = name(in);
        f.cut = in.word();
        f.size = in.word();
        for (int ranges = in.byte() % 4; ranges > 0; --ranges) {
          host::JournalRange r;
          r.offset = in.word();
          r.bytes.assign(in.byte() % 80, in.byte());
          f.ranges.push_back(std::move(r));
        }
        c.files.push_back(std::move(f));
      }
      record = host::encode_journal_change(c, generation, number);
    } else {
      record = host::encode_journal_progress(generation, number, in.byte() % 5);
    }
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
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
  // A record may name any 32-bit size; a small disk keeps one from taking
  // gigabytes of memory (recovery then meets a failed cut, as on a full disk).
  mem.set_largest_file(1 << 20);
  mem.make_directory("pkg/sub");
  std::vector<uint8_t> a(2048), b(700);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 3);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 5);
  mem.load(host::FileImage{{"pkg/A.IDX", a}, {"pkg/B.DTA", b}, {"pkg/~CH00001.TMP", {1, 2, 3}},
                           {"pkg/sub/S.DAT", {4}}, {"Z.DAT", {5}}, {"pkg/other/Z.DAT", {6}}, {kJournal, journal}});
  const host::FileImage before = mem.image();
  host::FaultFileSystem fault(&mem);
  fault.log_writes(true);
  host::RecoveryReport report;
  host::recover_change(fault, kJournal, {"pkg/sub"}, &report);

  const host::ParsedJournal parsed = host::parse_journal(journal, {"sub"});
  const bool valid = parsed.reading == host::JournalReading::valid;
  std::set<std::string> named = {kJournal}, step_names = {kJournal};
  if (valid)
    for (const host::JournalEntry& e : parsed.changes) {
      for (const host::JournalFile& f : e.change.files) named.insert("pkg/" + f.name);
      for (const host::JournalStep& s : e.change.steps)
        for (const std::string* n : {&s.from, &s.to})
          if (!n->empty()) {
            named.insert("pkg/" + *n);
            step_names.insert("pkg/" + *n);
          }
    }
  for (const host::WriteRecord& r : fault.write_log()) {
    if (!valid) {
      // A damaged journal changes nothing; one without a header may only go.
      if (parsed.reading == host::JournalReading::damaged) std::abort();
      if (r.kind != host::WriteKind::remove || r.path != kJournal) std::abort();
      continue;
    }
    const std::string path = host::memory_path_key(r.path);
    if (!named.count(path)) std::abort();
    if (r.kind == host::WriteKind::rename && !step_names.count(host::memory_path_key(r.to))) std::abort();
    if ((r.kind == host::WriteKind::create || r.kind == host::WriteKind::rename || r.kind == host::WriteKind::remove) &&
        !step_names.count(path))
      std::abort();  // names change only as a step says
    if (path == kJournal) {
      if (r.kind == host::WriteKind::write && (r.offset < parsed.end || r.bytes.empty() || r.bytes[0] != 2))
        std::abort();  // only progress records, past the complete ones
      if (r.kind == host::WriteKind::truncate && r.offset != 0) std::abort();
      continue;
    }
    if (r.kind != host::WriteKind::write && r.kind != host::WriteKind::truncate) continue;
    bool allowed = false;
    for (const host::JournalEntry& e : parsed.changes)
      for (const host::JournalFile& f : e.change.files) {
        if ("pkg/" + f.name != path) continue;
        if (r.kind == host::WriteKind::truncate) {
          allowed = allowed || r.offset == f.cut || r.offset == f.size;
          continue;
        }
        for (const host::JournalRange& range : f.ranges)
          allowed = allowed ||
                    (r.offset >= range.offset && r.offset + r.bytes.size() <= range.offset + range.bytes.size());
      }
    if (!allowed) std::abort();  // bytes only inside recorded ranges, cuts only to recorded lengths
  }
  // Files that no record names are as they were.
  const host::FileImage after = mem.image();
  for (const auto& [path, bytes] : before) {
    if (named.count(path)) continue;
    auto it = after.find(path);
    if (it == after.end() || it->second != bytes) std::abort();
  }
  return 0;
}
