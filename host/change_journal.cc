// The rollback journal: its encoding, its checked reading, its playback.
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
constexpr uint8_t kStateMagic[4] = {'S', 'T', 'A', 'T'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kRecordFile = 1;
constexpr uint8_t kRecordStep = 2;
constexpr uint32_t kRecordOverhead = 10;  // kind, zero, length, CRC

constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = make_crc_table();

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

bool exists(FileSystem& fs, const std::string& path) {
  FileInfo info;
  return fs.stat(path, &info).ok() && info.exists;
}

struct Playback {
  FileSystem& fs;
  std::string directory;
  std::string journal_path;
  bool power;
  RecoveryReport* report;

  std::string path(const std::string& name) const { return path_join(directory, name); }

  // Rewrites the state record in place (a small write inside the file, so
  // it needs no space on a full disk).
  FileResult write_state(JournalState state, uint16_t steps) {
    FileResult f = fs.open(journal_path, OpenMode::read_write);
    if (!f.ok()) return f;
    const int32_t file = static_cast<int32_t>(f.value);
    const std::vector<uint8_t> bytes = encode_journal_state(state, steps);
    FileResult r = fs.write_at(file, kJournalStateOffset, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (r.ok() && r.value != static_cast<int64_t>(bytes.size())) r = file_error(ENOSPC);
    if (r.ok() && power) r = fs.sync(file);
    FileResult c = fs.close(file);
    return r.ok() ? c : r;
  }

  // Whether a step of a change that was being applied has been carried out.
  bool step_done(const JournalStep& s) {
    if (s.kind == JournalStepKind::create) return exists(fs, path(s.to));
    return !exists(fs, path(s.from)) && exists(fs, path(s.to));
  }

  FileResult undo_step(const JournalStep& s) {
    const std::string to = path(s.to);
    if (s.kind == JournalStepKind::create) {
      if (!exists(fs, to)) return file_value(0);
      ++report->steps_undone;
      return fs.remove(to);
    }
    const std::string from = path(s.from);
    const bool have_from = exists(fs, from), have_to = exists(fs, to);
    if (have_from && !have_to) return file_value(0);  // not done, or undone already
    if (!have_to) {
      report->message = "neither " + s.from + " nor " + s.to + " is there";
      return file_error(ENOENT);
    }
    if (have_from) {
      report->message = "both " + s.from + " and " + s.to + " are there";
      return file_error(EEXIST);
    }
    ++report->steps_undone;
    return fs.rename(to, from);
  }

  FileResult restore_file(const JournalFile& jf) {
    FileResult f = fs.open(path(jf.name), OpenMode::read_write);
    if (!f.ok()) {
      report->message = "cannot open " + jf.name + " to put its bytes back";
      return f;
    }
    const int32_t file = static_cast<int32_t>(f.value);
    // The commit only ever cut a file and wrote it from the front, so the
    // ranges put back never leave a gap and end where the original did.
    FileResult r = fs.size(file);
    if (r.ok()) {
      uint64_t reach = static_cast<uint64_t>(r.value);
      for (const JournalRange& range : jf.ranges) {
        if (range.offset > reach) r = file_error(EINVAL);
        reach = std::max<uint64_t>(reach, uint64_t{range.offset} + range.bytes.size());
      }
      if (jf.original_size > reach) r = file_error(EINVAL);
      if (!r.ok()) report->message = "the journal's ranges of " + jf.name + " do not fit the file as it stands";
    }
    for (size_t i = 0; r.ok() && i < jf.ranges.size(); ++i) {
      const JournalRange& range = jf.ranges[i];
      r = fs.write_at(file, range.offset, range.bytes.data(), static_cast<uint32_t>(range.bytes.size()));
      if (r.ok() && r.value != static_cast<int64_t>(range.bytes.size())) r = file_error(ENOSPC);
    }
    if (r.ok()) {
      FileResult s = fs.size(file);
      if (!s.ok()) r = s;
      else if (static_cast<uint64_t>(s.value) != jf.original_size) r = fs.truncate(file, jf.original_size);
    }
    if (r.ok() && power) r = fs.sync(file);
    FileResult c = fs.close(file);
    if (r.ok()) r = c;
    if (!r.ok() && report->message.empty()) report->message = "cannot put back the bytes of " + jf.name;
    if (r.ok()) ++report->files_restored;
    return r;
  }

  FileResult remove_journal() {
    FileResult r = fs.remove(journal_path);
    if (r.ok() && power) sync_directory(fs, directory);
    return r;
  }

  FileResult finish(const Journal& j) {
    for (const JournalStep& s : j.steps) {
      if (s.kind != JournalStepKind::set_aside || !exists(fs, path(s.to))) continue;
      FileResult r = fs.remove(path(s.to));
      if (!r.ok()) {
        report->message = "cannot remove " + s.to;
        return r;
      }
    }
    return remove_journal();
  }

  FileResult roll_back(const ParsedJournal& p) {
    const std::vector<JournalStep>& steps = p.journal.steps;
    // Steps still standing: a change being applied may have carried out
    // the step after its count; one being rolled back may have undone the
    // one at its count (undo_step sees that for itself).
    size_t standing = p.steps_counted;
    if (p.state == JournalState::applying && standing < steps.size() && step_done(steps[standing])) ++standing;
    if (!steps.empty()) {
      FileResult r = write_state(JournalState::rolling_back, static_cast<uint16_t>(standing));
      if (!r.ok()) return r;
    }
    while (standing > 0) {
      FileResult r = undo_step(steps[standing - 1]);
      if (!r.ok()) return r;
      --standing;
      r = write_state(JournalState::rolling_back, static_cast<uint16_t>(standing));
      if (!r.ok()) return r;
    }
    for (const JournalFile& jf : p.journal.files) {
      FileResult r = restore_file(jf);
      if (!r.ok()) return r;
    }
    if (power) sync_directory(fs, directory);
    return remove_journal();
  }
};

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

uint32_t journal_crc32(std::span<const uint8_t> bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> encode_journal_body(const Journal& journal) {
  std::vector<uint8_t> body;
  auto record = [&](uint8_t kind, auto&& payload) {
    const size_t start = body.size();
    body.push_back(kind);
    body.push_back(0);
    put_u32(body, 0);
    payload();
    set_u32(body, start + 2, static_cast<uint32_t>(body.size() - start + 4));
    put_u32(body, journal_crc32(std::span(body).subspan(start)));
  };
  for (const JournalFile& f : journal.files)
    record(kRecordFile, [&] {
      put_name(body, f.name);
      put_u32(body, f.original_size);
      put_u32(body, static_cast<uint32_t>(f.ranges.size()));
      for (const JournalRange& r : f.ranges) {
        put_u32(body, r.offset);
        put_u32(body, static_cast<uint32_t>(r.bytes.size()));
        body.insert(body.end(), r.bytes.begin(), r.bytes.end());
      }
    });
  for (const JournalStep& s : journal.steps)
    record(kRecordStep, [&] {
      body.push_back(static_cast<uint8_t>(s.kind));
      put_name(body, s.from);
      put_name(body, s.to);
    });
  return body;
}

std::vector<uint8_t> encode_journal_state(JournalState state, uint16_t steps) {
  std::vector<uint8_t> out(kStateMagic, kStateMagic + 4);
  out.push_back(static_cast<uint8_t>(state));
  out.push_back(0);
  put_u16(out, steps);
  put_u32(out, journal_crc32(out));
  put_u32(out, 0);
  return out;
}

std::vector<uint8_t> encode_journal_marker(const Journal& journal, std::span<const uint8_t> body) {
  std::vector<uint8_t> out(kMagic, kMagic + 8);
  out.push_back(kVersion);
  out.push_back(static_cast<uint8_t>(journal.durability));
  put_u16(out, static_cast<uint16_t>(journal.files.size()));
  put_u16(out, static_cast<uint16_t>(journal.steps.size()));
  put_u16(out, 0);
  put_u32(out, static_cast<uint32_t>(body.size()));
  put_u32(out, journal_crc32(body));
  put_u32(out, journal_crc32(out));
  put_u32(out, 0);
  const std::vector<uint8_t> state = encode_journal_state(JournalState::applying, 0);
  out.insert(out.end(), state.begin(), state.end());
  return out;
}

ParsedJournal parse_journal(std::span<const uint8_t> bytes) {
  // The marker is written last, over bytes that were left as zeros: a
  // journal without it was cut off while it was being written.
  bool unmarked = bytes.size() < 8;
  if (!unmarked) {
    unmarked = true;
    for (size_t i = 0; i < 8; ++i) unmarked = unmarked && bytes[i] == 0;
  }
  if (unmarked) {
    ParsedJournal p;
    p.reading = JournalReading::incomplete;
    return p;
  }
  if (bytes.size() < kJournalBodyOffset) return damaged("the journal is shorter than its header");
  const uint8_t* h = bytes.data();
  if (std::memcmp(h, kMagic, 8) != 0) return damaged("the journal's header is not a journal header");
  if (get_u32(h + 24) != journal_crc32(bytes.first(24))) return damaged("the journal's header checksum does not match");
  if (h[8] != kVersion) return damaged("the journal is of an unknown version");
  if (h[9] != 1 && h[9] != 2) return damaged("the journal's durability is unknown");
  const uint32_t files = get_u16(h + 10), steps = get_u16(h + 12);
  if (files > kJournalMaxRecords || steps > kJournalMaxRecords) return damaged("the journal's record counts are absurd");
  const uint64_t body_length = get_u32(h + 16);
  if (bytes.size() - kJournalBodyOffset < body_length) return damaged("the journal is cut short");
  if (bytes.size() - kJournalBodyOffset > body_length) return damaged("the journal runs on past its end");
  const std::span<const uint8_t> body = bytes.subspan(kJournalBodyOffset);
  if (get_u32(h + 20) != journal_crc32(body)) return damaged("the journal's body checksum does not match");

  const uint8_t* s = h + kJournalStateOffset;
  if (std::memcmp(s, kStateMagic, 4) != 0 || get_u32(s + 8) != journal_crc32(bytes.subspan(kJournalStateOffset, 8)))
    return damaged("the journal's state record is damaged");
  if (s[4] < 1 || s[4] > 3) return damaged("the journal's state is unknown");

  ParsedJournal p;
  p.reading = JournalReading::valid;
  p.journal.durability = static_cast<Durability>(h[9]);
  p.state = static_cast<JournalState>(s[4]);
  p.steps_counted = get_u16(s + 6);
  if (p.steps_counted > steps) return damaged("the journal counts more steps than it holds");

  std::set<std::string> file_names;
  size_t at = 0;
  uint32_t record_number = 0;
  while (at < body.size()) {
    ++record_number;
    const std::string where = "journal record " + std::to_string(record_number);
    if (body.size() - at < kRecordOverhead) return damaged(where + " is cut short");
    const uint8_t* r = body.data() + at;
    const uint32_t length = get_u32(r + 2);
    if (length < kRecordOverhead || length > body.size() - at) return damaged(where + " has a wrong length");
    if (get_u32(r + length - 4) != journal_crc32(body.subspan(at, length - 4))) return damaged(where + " checksum does not match");
    Reader in{r + 6, r + length - 4};
    if (r[0] == kRecordFile) {
      if (p.journal.files.size() >= files) return damaged("the journal holds more file records than its header says");
      if (!p.journal.steps.empty()) return damaged(where + ": a file record after the steps");
      JournalFile f;
      f.name = in.name();
      f.original_size = in.u32();
      const uint32_t ranges = in.u32();
      if (!in.ok) return damaged(where + " is cut short");
      if (!is_plain_file_name(f.name)) return damaged(where + " names no plain file of the journal's directory");
      if (!file_names.insert(f.name).second) return damaged(where + " names " + f.name + " a second time");
      // Each range needs at least eight bytes and one byte of data.
      if (ranges > static_cast<size_t>(in.end - in.at) / 9) return damaged(where + " has an absurd range count");
      uint64_t next_free = 0;
      for (uint32_t i = 0; i < ranges; ++i) {
        JournalRange range;
        range.offset = in.u32();
        const uint32_t n = in.u32();
        if (!in.ok || !in.take(n)) return damaged(where + " is cut short");
        if (n == 0 || range.offset < next_free || uint64_t{range.offset} + n > f.original_size)
          return damaged(where + " has a range outside " + f.name + "'s original size or out of order");
        range.bytes.assign(in.at, in.at + n);
        in.at += n;
        next_free = uint64_t{range.offset} + n;
        f.ranges.push_back(std::move(range));
      }
      if (in.at != in.end) return damaged(where + " has bytes past its ranges");
      p.journal.files.push_back(std::move(f));
    } else if (r[0] == kRecordStep) {
      if (p.journal.steps.size() >= steps) return damaged("the journal holds more steps than its header says");
      JournalStep step;
      const uint8_t kind = in.u8();
      step.from = in.name();
      step.to = in.name();
      if (!in.ok || in.at != in.end) return damaged(where + " is cut short or too long");
      if (kind < 1 || kind > 3) return damaged(where + " is a step of an unknown kind");
      step.kind = static_cast<JournalStepKind>(kind);
      const bool from_ok = step.kind == JournalStepKind::create ? step.from.empty() : is_plain_file_name(step.from);
      if (!from_ok || !is_plain_file_name(step.to) || step.from == step.to)
        return damaged(where + " names no plain file of the journal's directory");
      p.journal.steps.push_back(std::move(step));
    } else {
      return damaged(where + " is of an unknown kind");
    }
    at += length;
  }
  if (p.journal.files.size() != files || p.journal.steps.size() != steps)
    return damaged("the journal holds fewer records than its header says");
  return p;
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

void sync_directory(FileSystem& fs, const std::string& directory) {
  FileResult d = fs.open(directory.empty() ? std::string(".") : directory, OpenMode::read);
  if (!d.ok()) return;
  fs.sync(static_cast<int32_t>(d.value));
  fs.close(static_cast<int32_t>(d.value));
}

FileResult recover_change(FileSystem& fs, const std::string& journal_path, RecoveryReport* report) {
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

  std::vector<uint8_t> bytes(static_cast<size_t>(info.size));
  FileResult f = fs.open(journal_path, OpenMode::read);
  if (!f.ok()) {
    report->outcome = RecoveryReport::Outcome::failed;
    report->message = journal_path + ": cannot be read";
    return f;
  }
  const int32_t file = static_cast<int32_t>(f.value);
  r = bytes.empty() ? file_value(0) : fs.read_at(file, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
  fs.close(file);
  if (!r.ok() || static_cast<size_t>(r.value) != bytes.size()) {
    report->outcome = RecoveryReport::Outcome::failed;
    report->message = journal_path + ": cannot be read";
    return r.ok() ? file_error(EIO) : r;
  }

  const ParsedJournal p = parse_journal(bytes);
  Playback play{fs, path_directory(journal_path), journal_path,
                p.reading == JournalReading::valid && p.journal.durability == Durability::power, report};
  switch (p.reading) {
    case JournalReading::incomplete:
      r = play.remove_journal();
      report->outcome = r.ok() ? RecoveryReport::Outcome::removed : RecoveryReport::Outcome::failed;
      if (!r.ok()) report->message = journal_path + ": cannot be removed";
      return r;
    case JournalReading::damaged:
      report->outcome = RecoveryReport::Outcome::refused;
      report->message = journal_path + ": " + p.message + "; nothing was changed";
      return file_error(EINVAL);
    case JournalReading::valid: break;
  }
  // The journal never names itself: that would be a damaged one.
  const std::string own_name = path_name(journal_path);
  auto is_journal = [&](const std::string& n) { return ::strcasecmp(n.c_str(), own_name.c_str()) == 0; };
  bool names_itself = false;
  for (const JournalFile& jf : p.journal.files) names_itself = names_itself || is_journal(jf.name);
  for (const JournalStep& st : p.journal.steps) names_itself = names_itself || is_journal(st.from) || is_journal(st.to);
  if (names_itself) {
    report->outcome = RecoveryReport::Outcome::refused;
    report->message = journal_path + ": the journal names itself as a file to change; nothing was changed";
    return file_error(EINVAL);
  }
  r = p.state == JournalState::done ? play.finish(p.journal) : play.roll_back(p);
  if (r.ok()) {
    report->outcome = p.state == JournalState::done ? RecoveryReport::Outcome::finished
                                                     : RecoveryReport::Outcome::rolled_back;
  } else {
    report->outcome = RecoveryReport::Outcome::failed;
    report->message = journal_path + ": " + (report->message.empty() ? "the roll back failed" : report->message) +
                      "; the journal is kept";
  }
  return r;
}

}  // namespace host
