// The redo journal: its encoding, its checked reading, its replay.
#include "host/change_journal.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>


namespace host {

namespace {

constexpr uint8_t kMagic[8] = {'V', 'R', 'N', 'J', 'N', 'L', 0x01, 0x1A};
constexpr uint8_t kLanded[4] = {'L', 'A', 'N', 'D'};
constexpr uint8_t kVersion = 2;
constexpr uint8_t kRecordChange = kJournalChangeRecord;
constexpr uint8_t kRecordProgress = kJournalProgressRecord;
constexpr uint8_t kFlagPower = 1;

// Eight tables: [0] the CRC of one byte, [k] of that byte followed by k
// zero bytes, so that eight bytes are taken in one step (every record's
// bytes pass through the checksum on each change).
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr CrcTables make_crc_tables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (size_t k = 1; k < 8; ++k) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
  return t;
}
constexpr CrcTables kCrcTables = make_crc_tables();

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void set_u32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void put_name(std::vector<uint8_t>& out, const std::string& name) {
  out.push_back(static_cast<uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

// A bounded reader over one record's payload.
struct Reader {
  const uint8_t* at;
  const uint8_t* end;
  bool ok = true;
  bool take(size_t n) {
    if (!ok || static_cast<size_t>(end - at) < n) return ok = false;
    return true;
  }
  uint8_t u8() { return take(1) ? *at++ : 0; }
  uint16_t u16() {
    if (!take(2)) return 0;
    const uint16_t v = get_u16(at);
    at += 2;
    return v;
  }
  uint32_t u32() {
    if (!take(4)) return 0;
    const uint32_t v = get_u32(at);
    at += 4;
    return v;
  }
  std::string name() {
    const uint8_t n = u8();
    if (!take(n)) return {};
    std::string s(reinterpret_cast<const char*>(at), n);
    at += n;
    return s;
  }
};

ParsedJournal damaged(std::string message) {
  ParsedJournal p;
  p.reading = JournalReading::damaged;
  p.message = std::move(message);
  return p;
}

// The record starting at `at` when it is complete: of the generation,
// inside the bytes, its checksum and marker in place.  Its length then.
uint32_t complete_record(std::span<const uint8_t> bytes, uint64_t at, uint32_t generation) {
  if (bytes.size() - at < kJournalRecordOverhead) return 0;
  const uint8_t* r = bytes.data() + at;
  const uint32_t length = get_u32(r + 4);
  if (length < kJournalRecordOverhead || length > bytes.size() - at) return 0;
  if (get_u32(r + 8) != generation) return 0;
  if (std::memcmp(r + length - 4, kLanded, 4) != 0) return 0;
  if (get_u32(r + length - 8) != journal_crc32(bytes.subspan(at, length - 8))) return 0;
  return length;
}

std::string directory_of(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

bool same_name(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

// Parses one change record's payload.
bool parse_change(Reader& in, const std::set<std::string>& directories, JournalChange* c, std::string* why) {
  const uint16_t steps = in.u16(), files = in.u16();
  if (!in.ok) return *why = "is cut short", false;
  if (steps > kJournalMaxRecords || files > kJournalMaxRecords) return *why = "has absurd counts", false;
  auto allowed = [&](const std::string& path) {
    return is_plain_relative_path(path) && directories.count(directory_of(path));
  };
  for (uint16_t i = 0; i < steps; ++i) {
    JournalStep s;
    const uint8_t kind = in.u8();
    s.from = in.name();
    s.to = in.name();
    if (!in.ok) return *why = "is cut short", false;
    if (kind < 1 || kind > 3) return *why = "holds a step of an unknown kind", false;
    s.kind = static_cast<JournalStepKind>(kind);
    const bool from_ok = s.kind == JournalStepKind::create ? s.from.empty() : allowed(s.from);
    const bool to_ok = s.kind == JournalStepKind::remove ? s.to.empty() : allowed(s.to);
    if (!from_ok || !to_ok || s.from == s.to) return *why = "names a file outside the allowed directories", false;
    c->steps.push_back(std::move(s));
  }
  std::set<std::string> seen;
  for (uint16_t i = 0; i < files; ++i) {
    JournalFile f;
    f.name = in.name();
    f.cut = in.u32();
    f.size = in.u32();
    const uint32_t ranges = in.u32();
    if (!in.ok) return *why = "is cut short", false;
    if (!allowed(f.name)) return *why = "names a file outside the allowed directories", false;
    if (!seen.insert(f.name).second) return *why = "names " + f.name + " a second time", false;
    // Each range needs at least eight bytes and one byte of data.
    if (ranges > static_cast<size_t>(in.end - in.at) / 9) return *why = "has an absurd range count", false;
    uint64_t next_free = 0;
    for (uint32_t k = 0; k < ranges; ++k) {
      JournalRange range;
      range.offset = in.u32();
      const uint32_t n = in.u32();
      if (!in.ok || !in.take(n)) return *why = "is cut short", false;
      if (n == 0 || range.offset < next_free || uint64_t{range.offset} + n > f.size)
        return *why = "has a range outside " + f.name + "'s size or out of order", false;
      range.bytes.assign(in.at, in.at + n);
      in.at += n;
      next_free = uint64_t{range.offset} + n;
      f.ranges.push_back(std::move(range));
    }
    c->files.push_back(std::move(f));
  }
  if (in.at != in.end) return *why = "has bytes past its files", false;
  return true;
}

bool exists(FileSystem& fs, const std::string& path) {
  FileInfo info;
  return fs.stat(path, &info).ok() && info.exists;
}

// A write that put down fewer bytes than asked for is a full disk.
FileResult write_whole(FileSystem& fs, int32_t file, uint64_t offset, const uint8_t* bytes, size_t count) {
  FileResult r = fs.write_at(file, static_cast<int64_t>(offset), bytes, static_cast<uint32_t>(count));
  if (r.ok() && static_cast<size_t>(r.value) != count) return file_error(ENOSPC);
  return r;
}

// Whether a step of a change has been carried out; it is known not to
// have been when the steps before it were not all carried out, and each
// step starts from a name that is there and goes to one that is not.
bool step_done(FileSystem& fs, const std::string& directory, const JournalStep& s) {
  switch (s.kind) {
    case JournalStepKind::create: return exists(fs, path_join(directory, s.to));
    case JournalStepKind::remove: return !exists(fs, path_join(directory, s.from));
    case JournalStepKind::rename:
      return !exists(fs, path_join(directory, s.from)) && exists(fs, path_join(directory, s.to));
  }
  return false;
}

FileResult take_step(FileSystem& fs, const std::string& directory, const JournalStep& s, std::string* message) {
  const std::string from = path_join(directory, s.from), to = path_join(directory, s.to);
  FileResult r = file_value(0);
  switch (s.kind) {
    case JournalStepKind::create: {
      FileResult c = fs.create(to, true);
      r = c.ok() ? fs.close(static_cast<int32_t>(c.value)) : c;
      break;
    }
    case JournalStepKind::remove: r = fs.remove(from); break;
    case JournalStepKind::rename: r = fs.rename(from, to); break;
  }
  if (!r.ok() && message->empty())
    *message = s.kind == JournalStepKind::create   ? "cannot create " + s.to
               : s.kind == JournalStepKind::remove ? "cannot remove " + s.from
                                                   : "cannot rename " + s.from + " to " + s.to;
  return r;
}

FileResult write_file(FileSystem& fs, int32_t file, const JournalFile& f) {
  FileResult r = fs.size(file);
  if (r.ok() && static_cast<uint64_t>(r.value) > f.cut) r = fs.truncate(file, f.cut);
  uint64_t end = r.ok() ? std::min<uint64_t>(static_cast<uint64_t>(r.value), f.cut) : 0;
  for (size_t i = 0; r.ok() && i < f.ranges.size(); ++i) {
    const JournalRange& range = f.ranges[i];
    r = write_whole(fs, file, range.offset, range.bytes.data(), range.bytes.size());
    end = std::max<uint64_t>(end, uint64_t{range.offset} + range.bytes.size());
  }
  if (r.ok() && end != f.size) r = fs.truncate(file, f.size);
  return r;
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  static constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (std::string_view part : {base, ext})
    for (char c : part) {
      const unsigned char u = static_cast<unsigned char>(c);
      const bool alnum = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
      if (!alnum && kPunctuation.find(c) == std::string_view::npos) return false;
    }
  return true;
}

bool is_plain_relative_path(std::string_view path) {
  if (path.empty() || path.size() > kJournalMaxPath) return false;
  for (size_t from = 0;;) {
    const size_t slash = path.find('/', from);
    if (!is_plain_file_name(path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from)))
      return false;
    if (slash == std::string_view::npos) return true;
    from = slash + 1;
  }
}

uint32_t journal_crc32(std::span<const uint8_t> bytes) {
  const auto& t = kCrcTables;
  uint32_t c = 0xFFFFFFFFu;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t lo = c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
        t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> encode_journal_header(uint32_t generation) {
  std::vector<uint8_t> out(kMagic, kMagic + 8);
  out.push_back(kVersion);
  out.resize(16, 0);
  put_u32(out, generation);
  put_u32(out, 0);
  put_u32(out, journal_crc32(out));
  put_u32(out, 0);
  return out;
}

namespace {

template <typename Payload>
std::vector<uint8_t> encode_record(uint8_t kind, uint8_t flags, uint32_t generation, uint32_t sequence,
                                   size_t reserve, Payload&& payload) {
  std::vector<uint8_t> out;
  out.reserve(reserve + kJournalRecordOverhead);
  out.push_back(kind);
  out.push_back(flags);
  put_u16(out, 0);
  put_u32(out, 0);
  put_u32(out, generation);
  put_u32(out, sequence);
  payload(out);
  set_u32(out, 4, static_cast<uint32_t>(out.size() + 8));
  put_u32(out, journal_crc32(out));
  out.insert(out.end(), kLanded, kLanded + 4);
  return out;
}

}  // namespace

std::vector<uint8_t> encode_journal_change(const JournalChange& change, uint32_t generation, uint32_t sequence) {
  size_t reserve = 4;
  for (const JournalFile& f : change.files) {
    reserve += f.name.size() + 13;
    for (const JournalRange& r : f.ranges) reserve += 8 + r.bytes.size();
  }
  for (const JournalStep& s : change.steps) reserve += 3 + s.from.size() + s.to.size();
  const uint8_t flags = change.durability == Durability::power ? kFlagPower : 0;
  return encode_record(kRecordChange, flags, generation, sequence, reserve, [&](std::vector<uint8_t>& out) {
    put_u16(out, static_cast<uint16_t>(change.steps.size()));
    put_u16(out, static_cast<uint16_t>(change.files.size()));
    for (const JournalStep& s : change.steps) {
      out.push_back(static_cast<uint8_t>(s.kind));
      put_name(out, s.from);
      put_name(out, s.to);
    }
    for (const JournalFile& f : change.files) {
      put_name(out, f.name);
      put_u32(out, f.cut);
      put_u32(out, f.size);
      put_u32(out, static_cast<uint32_t>(f.ranges.size()));
      for (const JournalRange& r : f.ranges) {
        put_u32(out, r.offset);
        put_u32(out, static_cast<uint32_t>(r.bytes.size()));
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
      }
    }
  });
}

std::vector<uint8_t> encode_journal_progress(uint32_t generation, uint32_t sequence, uint16_t steps_done) {
  return encode_record(kRecordProgress, 0, generation, sequence, 2,
                       [&](std::vector<uint8_t>& out) { put_u16(out, steps_done); });
}

ParsedJournal parse_journal(std::span<const uint8_t> bytes, const std::vector<std::string>& directories) {
  // A journal is made empty and its header written before any record: one
  // without a header (cut off then, or emptied at a checkpoint) holds no
  // change that landed.
  bool unmarked = bytes.size() < kJournalHeaderSize;
  if (!unmarked) {
    unmarked = true;
    for (size_t i = 0; i < kJournalHeaderSize; ++i) unmarked = unmarked && bytes[i] == 0;
  }
  if (unmarked) {
    ParsedJournal p;
    p.reading = JournalReading::incomplete;
    return p;
  }
  const uint8_t* h = bytes.data();
  if (std::memcmp(h, kMagic, 8) != 0) return damaged("the journal's header is not a journal header");
  if (get_u32(h + 24) != journal_crc32(bytes.first(24))) return damaged("the journal's header checksum does not match");
  if (h[8] != kVersion) return damaged("the journal is of an unknown version");

  std::set<std::string> allowed = {""};
  for (const std::string& d : directories)
    if (is_plain_relative_path(d)) allowed.insert(d);

  ParsedJournal p;
  p.reading = JournalReading::valid;
  p.generation = get_u32(h + 16);
  uint64_t at = kJournalHeaderSize;
  uint32_t record_number = 0;
  while (at < bytes.size()) {
    const uint32_t length = complete_record(bytes, at, p.generation);
    if (length == 0) {
      // The end, unless a complete record of the generation follows the
      // one that is not: then a record in the middle was damaged.
      if (bytes.size() - at >= kJournalRecordOverhead) {
        const uint32_t claimed = get_u32(bytes.data() + at + 4);
        if (claimed >= kJournalRecordOverhead && claimed <= bytes.size() - at &&
            get_u32(bytes.data() + at + 8) == p.generation && complete_record(bytes, at + claimed, p.generation) != 0)
          return damaged("journal record " + std::to_string(record_number + 1) +
                         " checksum does not match, and a complete record follows it");
      }
      break;
    }
    ++record_number;
    const std::string where = "journal record " + std::to_string(record_number);
    const uint8_t* r = bytes.data() + at;
    const uint32_t sequence = get_u32(r + 12);
    Reader in{r + kJournalRecordFront, r + length - 8};
    if (r[0] == kRecordChange) {
      const uint32_t expected = p.changes.empty() ? 1 : p.changes.back().sequence + 1;
      if (sequence != expected) return damaged(where + " is out of order");
      JournalEntry e;
      e.sequence = sequence;
      e.change.durability = (r[1] & kFlagPower) ? Durability::power : Durability::process;
      std::string why;
      if (!parse_change(in, allowed, &e.change, &why)) return damaged(where + " " + why);
      p.changes.push_back(std::move(e));
    } else if (r[0] == kRecordProgress) {
      const uint16_t done = in.u16();
      if (!in.ok || in.at != in.end) return damaged(where + " has a wrong length");
      if (p.changes.empty() || sequence != p.changes.back().sequence) return damaged(where + " notes no change before it");
      JournalEntry& e = p.changes.back();
      if (done > e.change.steps.size() || done < e.steps_done) return damaged(where + " counts steps the change does not hold");
      e.steps_done = done;
    } else {
      return damaged(where + " is of an unknown kind");
    }
    at += length;
    p.end = at;
  }
  if (p.end == 0) p.end = kJournalHeaderSize;
  return p;
}

FileResult apply_journal_change(FileSystem& fs, const std::string& directory, const JournalChange& change,
                                uint16_t steps_done, JournalStepNote* note,
                                std::span<const JournalOpenFile> open_files, std::string* message) {
  // The step after those noted may have been carried out before the note;
  // every step after it was not.
  uint16_t done = steps_done;
  if (done < change.steps.size() && step_done(fs, directory, change.steps[done])) {
    ++done;
    if (note != nullptr) {
      FileResult r = note->note(done);
      if (!r.ok()) return r;
    }
  }
  for (; done < change.steps.size(); ++done) {
    FileResult r = take_step(fs, directory, change.steps[done], message);
    if (!r.ok()) return r;
    if (note != nullptr) {
      r = note->note(static_cast<uint16_t>(done + 1));
      if (!r.ok()) return r;
    }
  }
  for (const JournalFile& f : change.files) {
    int32_t file = -1;
    for (const JournalOpenFile& o : open_files)
      if (o.name == f.name) file = o.file;
    const bool own = file < 0;
    if (own) {
      FileResult o = fs.open(path_join(directory, f.name), OpenMode::read_write);
      if (!o.ok()) {
        if (message->empty()) *message = "cannot open " + f.name + " to write its bytes";
        return o;
      }
      file = static_cast<int32_t>(o.value);
    }
    FileResult r = write_file(fs, file, f);
    if (own) {
      FileResult c = fs.close(file);
      if (r.ok()) r = c;
    }
    if (!r.ok()) {
      if (message->empty()) *message = "cannot write the bytes of " + f.name;
      return r;
    }
  }
  return file_value(0);
}

std::string path_directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string path_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string path_join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

namespace {

// The path with "." and doubled slashes taken out and ".." resolved, a
// leading "/" kept; false when ".." climbs above where the path starts.
bool resolve_path(const std::string& path, std::string* out) {
  std::vector<std::string> parts;
  for (size_t from = 0; from <= path.size();) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(from, slash - from);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = slash + 1;
  }
  *out = !path.empty() && path[0] == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) *out += (i > 0 ? "/" : "") + parts[i];
  return true;
}

}  // namespace

bool relative_directory(const std::string& base, const std::string& directory, std::string* relative) {
  std::string b, d;
  if (!resolve_path(base, &b) || !resolve_path(directory, &d)) return false;
  if (d == b) {
    relative->clear();
    return true;
  }
  if (b.empty()) {
    if (d.empty() || d[0] == '/') return false;
    *relative = d;
    return true;
  }
  const std::string prefix = b == "/" ? b : b + "/";
  if (d.size() <= prefix.size() || d.compare(0, prefix.size(), prefix) != 0) return false;
  *relative = d.substr(prefix.size());
  return true;
}

void sync_directory(FileSystem& fs, const std::string& directory) {
  FileResult d = fs.open(directory.empty() ? std::string(".") : directory, OpenMode::read);
  if (!d.ok()) return;
  fs.sync(static_cast<int32_t>(d.value));
  fs.close(static_cast<int32_t>(d.value));
}

namespace {

// Notes a replayed change's steps in the journal as they are carried out,
// so that a crash during recovery never takes a step twice.
struct RecoveryNote final : JournalStepNote {
  FileSystem& fs;
  int32_t journal = -1;
  uint32_t generation = 0;
  uint32_t sequence = 0;
  uint64_t* end = nullptr;
  bool power = false;
  const std::string* directory = nullptr;
  std::set<std::string> step_directories;

  explicit RecoveryNote(FileSystem& f) : fs(f) {}
  FileResult note(uint16_t steps_done) override {
    if (power)
      for (const std::string& d : step_directories) sync_directory(fs, path_join(*directory, d));
    const std::vector<uint8_t> bytes = encode_journal_progress(generation, sequence, steps_done);
    FileResult r = write_whole(fs, journal, *end, bytes.data(), bytes.size());
    if (r.ok() && power) r = fs.sync_data(journal);
    if (r.ok()) *end += bytes.size();
    return r;
  }
};

}  // namespace

FileResult recover_change(FileSystem& fs, const std::string& journal_path, RecoveryReport* report) {
  return recover_change(fs, journal_path, {}, report);
}

FileResult recover_change(FileSystem& fs, const std::string& journal_path, const std::vector<std::string>& directories,
                          RecoveryReport* report) {
  RecoveryReport local;
  if (report == nullptr) report = &local;
  *report = RecoveryReport{};
  FileInfo info;
  FileResult r = fs.stat(journal_path, &info);
  if (!r.ok()) return r;
  if (!info.exists) return file_value(0);
  if (!info.is_regular || info.size > kJournalMaxSize) {
    report->outcome = RecoveryReport::Outcome::refused;
    report->message = journal_path + ": not a journal this program can read";
    return file_error(EINVAL);
  }
  const std::string directory = path_directory(journal_path);
  std::vector<std::string> relative;
  for (const std::string& d : directories) {
    std::string rel;
    if (relative_directory(directory, d, &rel) && !rel.empty()) relative.push_back(rel);
  }

  std::vector<uint8_t> bytes(static_cast<size_t>(info.size));
  FileResult f = fs.open(journal_path, OpenMode::read_write);
  if (!f.ok()) {
    report->outcome = RecoveryReport::Outcome::failed;
    report->message = journal_path + ": cannot be opened";
    return f;
  }
  const int32_t journal = static_cast<int32_t>(f.value);
  r = bytes.empty() ? file_value(0) : fs.read_at(journal, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto give_up = [&](RecoveryReport::Outcome outcome, std::string message, FileResult result) {
    fs.close(journal);
    report->outcome = outcome;
    report->message = journal_path + ": " + message;
    return result.ok() ? file_error(EIO) : result;
  };
  if (!r.ok() || static_cast<size_t>(r.value) != bytes.size())
    return give_up(RecoveryReport::Outcome::failed, "cannot be read", r);

  ParsedJournal p = parse_journal(bytes, relative);
  if (p.reading == JournalReading::damaged)
    return give_up(RecoveryReport::Outcome::refused, p.message + "; nothing was changed", file_error(EINVAL));
  if (p.reading == JournalReading::incomplete) {
    fs.close(journal);
    r = fs.remove(journal_path);
    report->outcome = r.ok() ? RecoveryReport::Outcome::removed : RecoveryReport::Outcome::failed;
    if (!r.ok()) report->message = journal_path + ": cannot be removed";
    return r;
  }
  // The journal never names itself: that would be a damaged one.
  const std::string own_name = path_name(journal_path);
  for (const JournalEntry& e : p.changes) {
    bool names_itself = false;
    for (const JournalFile& jf : e.change.files) names_itself = names_itself || same_name(jf.name, own_name);
    for (const JournalStep& s : e.change.steps)
      names_itself = names_itself || same_name(s.from, own_name) || same_name(s.to, own_name);
    if (names_itself)
      return give_up(RecoveryReport::Outcome::refused,
                     "the journal names itself as a file to change; nothing was changed", file_error(EINVAL));
  }

  bool power = false;
  std::set<std::string> written;
  RecoveryNote note(fs);
  note.journal = journal;
  note.generation = p.generation;
  note.end = &p.end;
  note.directory = &directory;
  for (const JournalEntry& e : p.changes) {
    power = power || e.change.durability == Durability::power;
    note.power = power;
    note.sequence = e.sequence;
    note.step_directories.clear();
    for (const JournalStep& s : e.change.steps) {
      note.step_directories.insert(directory_of(s.from.empty() ? s.to : s.from));
      if (!s.to.empty()) note.step_directories.insert(directory_of(s.to));
    }
    std::string message;
    r = apply_journal_change(fs, directory, e.change, e.steps_done, &note, {}, &message);
    if (!r.ok())
      return give_up(RecoveryReport::Outcome::failed,
                     (message.empty() ? "the replay failed" : message) + "; the journal is kept", r);
    ++report->changes_replayed;
    report->steps_taken += static_cast<int>(e.change.steps.size() - e.steps_done);
    for (const JournalFile& jf : e.change.files) written.insert(jf.name);
  }
  report->files_written = static_cast<int>(written.size());

  // The files made lasting before the journal goes; the journal emptied
  // before it is removed, so that a removal a power cut undoes leaves
  // nothing to replay.
  if (power) {
    for (const std::string& name : written) {
      FileResult o = fs.open(path_join(directory, name), OpenMode::read);
      if (!o.ok()) continue;
      r = fs.sync(static_cast<int32_t>(o.value));
      fs.close(static_cast<int32_t>(o.value));
      if (!r.ok()) return give_up(RecoveryReport::Outcome::failed, "cannot sync " + name + "; the journal is kept", r);
    }
    std::set<std::string> dirs = {""};
    for (const JournalEntry& e : p.changes)
      for (const JournalStep& s : e.change.steps) {
        dirs.insert(directory_of(s.from.empty() ? s.to : s.from));
        if (!s.to.empty()) dirs.insert(directory_of(s.to));
      }
    for (const std::string& d : dirs) sync_directory(fs, path_join(directory, d));
  }
  r = fs.truncate(journal, 0);
  if (r.ok() && power) r = fs.sync_data(journal);
  fs.close(journal);
  if (r.ok()) r = fs.remove(journal_path);
  if (!r.ok()) {
    report->outcome = RecoveryReport::Outcome::failed;
    report->message = journal_path + ": cannot be removed";
    return r;
  }
  report->outcome = p.changes.empty() ? RecoveryReport::Outcome::removed : RecoveryReport::Outcome::replayed;
  return file_value(0);
}

}  // namespace host
