// The change layer: writes held in memory during a change, landed at its
// commit through a redo journal.
#include "host/change_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>

#include "host/cached_file_system.h"
#include "host/fault_file_system.h"
#include "host/memory_file_system.h"

namespace host {

namespace {

constexpr uint64_t kMaximumFileSize = 0xFFFFFFFFull;

// A write that put down fewer bytes than asked for is a full disk.
FileResult write_whole(FileSystem& fs, int32_t file, uint64_t offset, const uint8_t* bytes, size_t count) {
  FileResult r = fs.write_at(file, static_cast<int64_t>(offset), bytes, static_cast<uint32_t>(count));
  if (r.ok() && static_cast<size_t>(r.value) != count) return file_error(ENOSPC);
  return r;
}

// A failed commit: the error, and in the value what was left (0 every file
// as before, 1 the journal kept for recovery, 2 the change landed).
FileResult commit_failure(int error, int64_t left = 0) {
  FileResult r = file_error(error);
  r.value = left;
  return r;
}

}  // namespace

ChangeFileSystem::~ChangeFileSystem() {
  if (depth_ > 0) end_change(false);
  checkpoint_all();
}

std::string ChangeFileSystem::key_of(const std::string& path) {
  const std::string key = memory_path_key(path);
  return !path.empty() && path[0] == '/' ? "/" + key : key;
}

bool ChangeFileSystem::in_change_directory(const std::string& key) const {
  return allowed_keys_.count(path_directory(key)) && is_plain_file_name(path_name(key));
}

std::string ChangeFileSystem::relative_name(const std::string& key) const {
  if (directory_key_.empty()) return key;
  return key.substr(directory_key_ == "/" ? 1 : directory_key_.size() + 1);
}

ChangeFileSystem::Open* ChangeFileSystem::find(int32_t file) {
  if (found_[0].file == file) return found_[0].open;
  if (found_[1].file == file) return found_[1].open;
  auto it = open_.find(file);
  if (it == open_.end()) return nullptr;
  found_[1] = found_[0];
  found_[0] = Found{file, &it->second};
  return &it->second;
}

int32_t ChangeFileSystem::add_own(Open o) {
  while (open_.count(next_own_)) next_own_ = next_own_ == INT32_MAX ? kOwnNumbers : next_own_ + 1;
  const int32_t n = next_own_;
  next_own_ = next_own_ == INT32_MAX ? kOwnNumbers : next_own_ + 1;
  put_open(n, std::move(o));
  return n;
}

void ChangeFileSystem::put_open(int32_t number, Open o) {
  pending_changed();
  forget_found();
  if (auto it = open_.find(number); it != open_.end()) {
    it->second = std::move(o);
    return;
  }
  if (spare_open_.empty()) {
    open_.emplace(number, std::move(o));
    return;
  }
  auto node = std::move(spare_open_.back());
  spare_open_.pop_back();
  node.key() = number;
  node.mapped() = std::move(o);
  open_.insert(std::move(node));
}

void ChangeFileSystem::drop_open(std::unordered_map<int32_t, Open>::iterator it) {
  forget_found();
  auto node = open_.extract(it);
  node.mapped().entry.reset();
  if (spare_open_.size() < 16) spare_open_.push_back(std::move(node));
}

std::shared_ptr<ChangeFileSystem::Entry> ChangeFileSystem::entry_at(const std::string& key, int* error) {
  if (auto it = names_.find(key); it != names_.end()) return it->second;
  if (!in_change_directory(key)) {
    *error = EXDEV;
    return nullptr;
  }
  if (vacated_.count(key)) {
    *error = ENOENT;
    return nullptr;
  }
  FileInfo info;
  if (const Pending* p = pending_of(key)) {
    // Held: a file this layer knows, and no other program changes it.
    info.exists = info.is_regular = true;
    info.read_only = p->read_only;
    info.size = p->size;
  } else {
    FileResult r = inner_->stat(key, &info);
    if (!r.ok() || !info.exists || !info.is_regular) {
      *error = !r.ok() ? r.error : info.is_directory ? EISDIR : ENOENT;
      return nullptr;
    }
  }
  if (info.size > kMaximumFileSize) {
    *error = EFBIG;
    return nullptr;
  }
  auto e = std::make_shared<Entry>();
  e->origin = e->path = key;
  e->base_size = e->size = e->cut = info.size;
  e->read_only = info.read_only;
  names_[key] = e;
  entries_.push_back(e);
  // Every file open under that name is that file from now on, wherever
  // the change moves it.
  for (auto& [number, o] : open_)
    if (!o.entry && o.path == key && (number < kOwnNumbers || o.inner >= 0)) o.entry = e;
  return e;
}

std::shared_ptr<ChangeFileSystem::Entry> ChangeFileSystem::entry_of(int32_t file, Open* o, int* error) {
  if (o == nullptr) {
    *error = file >= kOwnNumbers ? EBADF : EXDEV;  // a number not opened through this layer
    return nullptr;
  }
  if (o->entry) return o->entry;
  if (file >= kOwnNumbers && o->inner < 0) {
    *error = EBADF;
    return nullptr;
  }
  std::shared_ptr<Entry> e = entry_at(o->path, error);
  // The caller's own file reads the original bytes as well as a file this
  // layer would open for them.
  if (e && file < kOwnNumbers && o->mode != OpenMode::write && e->base_file < 0 && e->origin == o->path) {
    e->base_file = file;
    e->base_borrowed = true;
  }
  return e;
}

// ---- Reading and writing a file held by the change ----

FileResult ChangeFileSystem::read_base(Entry& e, uint64_t offset, uint8_t* out, uint64_t count) {
  if (count == 0) return file_value(0);
  if (e.base_file < 0) {
    FileResult f = inner_->open(e.origin, OpenMode::read);
    if (!f.ok()) return f;
    e.base_file = static_cast<int32_t>(f.value);
  }
  // A file with landed bytes held back reads as it stands after them.
  const Pending* p = pending_of(e.origin);
  FileResult r = p != nullptr ? pending_read(*p, e.base_file, static_cast<int64_t>(offset), out, static_cast<uint32_t>(count))
                              : inner_->read_at(e.base_file, static_cast<int64_t>(offset), out, static_cast<uint32_t>(count));
  if (!r.ok()) return r;
  if (static_cast<uint64_t>(r.value) < count) std::memset(out + r.value, 0, static_cast<size_t>(count - r.value));
  return file_value(static_cast<int64_t>(count));
}

FileResult ChangeFileSystem::load_page(Entry& e, uint64_t page) {
  if (e.pages.count(page)) return file_value(0);
  std::vector<uint8_t> bytes(kPage, 0);
  const uint64_t start = page * kPage;
  if (start < e.cut) {
    FileResult r = read_base(e, start, bytes.data(), std::min<uint64_t>(kPage, e.cut - start));
    if (!r.ok()) return r;
    if (e.cut == e.base_size) e.originals.emplace(page, bytes);
  }
  e.pages.emplace(page, std::move(bytes));
  return file_value(0);
}

FileResult ChangeFileSystem::entry_read(Entry& e, int64_t offset, uint8_t* out, uint32_t count) {
  if (offset < 0) return file_error(EINVAL);
  const uint64_t from = static_cast<uint64_t>(offset);
  if (from >= e.size) return file_value(0);
  const uint64_t n = std::min<uint64_t>(count, e.size - from);
  for (uint64_t done = 0; done < n;) {
    const uint64_t pos = from + done;
    const uint64_t page = pos / kPage, in = pos % kPage;
    const uint64_t chunk = std::min<uint64_t>(kPage - in, n - done);
    if (auto it = e.pages.find(page); it != e.pages.end()) {
      std::memcpy(out + done, it->second.data() + in, static_cast<size_t>(chunk));
    } else {
      const uint64_t from_base = pos < e.cut ? std::min(chunk, e.cut - pos) : 0;
      FileResult r = read_base(e, pos, out + done, from_base);
      if (!r.ok()) return r;
      std::memset(out + done + from_base, 0, static_cast<size_t>(chunk - from_base));
    }
    done += chunk;
  }
  return file_value(static_cast<int64_t>(n));
}

FileResult ChangeFileSystem::entry_write(Entry& e, int64_t offset, const uint8_t* in, uint32_t count) {
  const uint64_t from = static_cast<uint64_t>(offset);
  for (uint64_t done = 0; done < count;) {
    const uint64_t pos = from + done;
    const uint64_t page = pos / kPage, at = pos % kPage;
    const uint64_t chunk = std::min<uint64_t>(kPage - at, count - done);
    FileResult r = load_page(e, page);
    if (!r.ok()) return r;
    std::memcpy(e.pages[page].data() + at, in + done, static_cast<size_t>(chunk));
    done += chunk;
  }
  e.size = std::max<uint64_t>(e.size, from + count);
  return file_value(count);
}

void ChangeFileSystem::entry_truncate(Entry& e, uint64_t size) {
  if (size < e.size) {
    const uint64_t first_gone = (size + kPage - 1) / kPage;
    e.pages.erase(e.pages.lower_bound(first_gone), e.pages.end());
    if (auto it = e.pages.find(size / kPage); it != e.pages.end())
      std::fill(it->second.begin() + static_cast<std::ptrdiff_t>(size % kPage), it->second.end(), 0);
    e.cut = std::min(e.cut, size);
  }
  e.size = size;
}

// ---- Landed bytes held back until a checkpoint ----

ChangeFileSystem::Pending* ChangeFileSystem::pending_of(const std::string& key) {
  if (pending_.empty()) return nullptr;
  auto it = pending_.find(key);
  return it == pending_.end() ? nullptr : &it->second;
}

const ChangeFileSystem::Pending* ChangeFileSystem::held_of(Open& o) {
  if (pending_.empty()) return nullptr;
  if (o.held_stamp != pending_stamp_) {
    o.held = pending_of(o.path);
    o.held_stamp = pending_stamp_;
  }
  return o.held;
}

FileResult ChangeFileSystem::pending_read(const Pending& p, int32_t inner, int64_t offset, uint8_t* out,
                                          uint32_t count) {
  if (offset < 0) return file_error(EINVAL);
  const uint64_t from = static_cast<uint64_t>(offset);
  if (from >= p.size) return file_value(0);
  const uint64_t n = std::min<uint64_t>(count, p.size - from);
  for (uint64_t done = 0; done < n;) {
    const uint64_t pos = from + done;
    auto it = p.pages.lower_bound(pos / kPage);
    if (it != p.pages.end() && it->first == pos / kPage) {
      const uint64_t in = pos % kPage;
      const uint64_t chunk = std::min<uint64_t>(kPage - in, n - done);
      std::memcpy(out + done, it->second.data() + in, static_cast<size_t>(chunk));
      done += chunk;
      continue;
    }
    // Up to the next held page in one read: the file's own bytes below the
    // cut, zeros from there.
    const uint64_t next = it == p.pages.end() ? UINT64_MAX : it->first * kPage;
    const uint64_t chunk = std::min<uint64_t>(n - done, next - pos);
    const uint64_t own = pos < p.cut ? std::min(chunk, p.cut - pos) : 0;
    uint64_t got = 0;
    if (own > 0) {
      FileResult r = inner_->read_at(inner, static_cast<int64_t>(pos), out + done, static_cast<uint32_t>(own));
      if (!r.ok()) return r;
      got = static_cast<uint64_t>(r.value);
    }
    std::memset(out + done + got, 0, static_cast<size_t>(chunk - got));
    done += chunk;
  }
  return file_value(static_cast<int64_t>(n));
}

void ChangeFileSystem::hold(const std::string& key, Entry& e) {
  pending_changed();
  auto [it, fresh] = pending_.try_emplace(key);
  Pending& p = it->second;
  if (fresh) {
    p.journal = journal_path_;
    p.read_only = e.read_only;
    p.size = p.cut = e.base_size;
    p.file_size = static_cast<int64_t>(e.base_size);
  }
  // The change read what was held as its file: what it cut off goes first,
  // then its pages go over the rest.
  if (e.cut < p.size) {
    const uint64_t first_gone = (e.cut + kPage - 1) / kPage;
    p.pages.erase(p.pages.lower_bound(first_gone), p.pages.end());
    if (auto pt = p.pages.find(e.cut / kPage); pt != p.pages.end())
      std::fill(pt->second.begin() + static_cast<std::ptrdiff_t>(e.cut % kPage), pt->second.end(), 0);
    p.cut = std::min(p.cut, e.cut);
  }
  for (auto& [page, bytes] : e.pages) {
    if (page * kPage >= e.size) break;
    p.pages[page] = std::move(bytes);
  }
  p.size = e.size;
}

FileResult ChangeFileSystem::write_pending(const std::string& key, Pending& p, bool power) {
  FileResult o = inner_->open(key, OpenMode::read_write);
  if (!o.ok()) return o;
  const int32_t file = static_cast<int32_t>(o.value);
  uint64_t file_size = 0;
  FileResult r = file_value(0);
  if (p.file_size >= 0) {
    file_size = static_cast<uint64_t>(p.file_size);
  } else {
    r = inner_->size(file);
    if (r.ok()) file_size = static_cast<uint64_t>(r.value);
  }
  // Bytes of the file past the cut that no page covers read as zeros.
  if (r.ok() && file_size > p.cut && p.cut < p.size) {
    r = inner_->truncate(file, p.cut);
    file_size = p.cut;
  }
  // Runs of neighbouring pages in one write each.
  std::vector<uint8_t> run;
  for (auto it = p.pages.begin(); r.ok() && it != p.pages.end();) {
    const uint64_t first = it->first;
    run.clear();
    uint64_t page = first;
    for (; it != p.pages.end() && it->first == page; ++it, ++page) run.insert(run.end(), it->second.begin(), it->second.end());
    const uint64_t start = first * kPage;
    const uint64_t n = std::min<uint64_t>(run.size(), p.size - start);
    r = write_whole(*inner_, file, start, run.data(), static_cast<size_t>(n));
    if (r.ok()) file_size = std::max(file_size, start + n);
  }
  if (r.ok() && file_size != p.size) r = inner_->truncate(file, p.size);
  if (r.ok() && power) r = inner_->sync(file);
  inner_->close(file);
  // Written part way: the file's size is no longer the one noted.
  p.file_size = r.ok() ? static_cast<int64_t>(p.size) : -1;
  return r;
}

// ---- Changes ----

FileResult ChangeFileSystem::begin_change(const std::string& journal_path, Durability durability) {
  if (depth_ > 0) {
    ++depth_;
    if (durability == Durability::power) durability_ = Durability::power;
    return file_value(0);
  }
  const std::string key = key_of(journal_path);
  if (key.empty() || key == "/") return file_error(EINVAL);
  if (!journals_.count(key)) {
    FileInfo info;
    FileResult r = inner_->stat(key, &info);
    if (!r.ok()) return r;
    if (info.exists) return file_error(EEXIST);
  }
  journal_path_ = key;
  directory_key_ = path_directory(key);
  allowed_keys_ = {directory_key_};
  durability_ = durability;
  depth_ = 1;
  doomed_ = false;
  return file_value(0);
}

FileResult ChangeFileSystem::allow_directory(const std::string& directory) {
  if (depth_ == 0) return file_error(EINVAL);
  std::string relative;
  if (!relative_directory(directory_key_, directory, &relative)) return file_error(EXDEV);
  // Room for a plain name behind it in the journal's paths.
  if (!relative.empty() && (!is_plain_relative_path(relative) || relative.size() + 13 > kJournalMaxPath))
    return file_error(EXDEV);
  allowed_keys_.insert(key_of(directory));
  return file_value(0);
}

FileResult ChangeFileSystem::abandon_change() {
  if (depth_ == 0) return file_error(EINVAL);
  if (depth_ == 1) {
    end_change(false);
    return file_value(0);
  }
  // An inner change cannot undo only its own part: the whole change goes.
  const int depth = depth_ - 1;
  const Durability durability = durability_;
  end_change(false);
  depth_ = depth;
  durability_ = durability;
  doomed_ = true;
  return file_value(0);
}

FileResult ChangeFileSystem::recover_change(const std::string& journal_path, RecoveryReport* report) {
  return recover_change(journal_path, {}, report);
}

FileResult ChangeFileSystem::recover_change(const std::string& journal_path,
                                            const std::vector<std::string>& directories, RecoveryReport* report) {
  const std::string key = key_of(journal_path);
  if (journals_.count(key)) {
    // Its changes are in the files already; it is this run's own.
    if (report != nullptr) *report = RecoveryReport{};
    return file_value(0);
  }
  return host::recover_change(*inner_, key, directories, report);
}

std::string ChangeFileSystem::fresh_name(std::set<std::string>* taken, const std::string& directory_key) {
  for (uint32_t n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "~CH%05X.TMP", n & 0xFFFFF);
    const std::string key = path_join(directory_key, name);
    FileInfo info;
    if (taken->count(key) || names_.count(key) || vacated_.count(key)) continue;
    if (inner_->stat(key, &info).ok() && info.exists) continue;
    taken->insert(key);
    return key;
  }
}

namespace {

// A change's steps noted in its journal as they are carried out (at
// "power" each after the directories it changed are synced).
struct CommitNote final : JournalStepNote {
  FileSystem* fs = nullptr;
  int32_t journal = -1;
  uint32_t generation = 0;
  uint32_t sequence = 0;
  uint64_t* end = nullptr;
  bool power = false;
  std::vector<std::string> directories;
  uint16_t noted = 0;

  FileResult note(uint16_t steps_done) override {
    if (power)
      for (const std::string& d : directories) sync_directory(*fs, d);
    const std::vector<uint8_t> bytes = encode_journal_progress(generation, sequence, steps_done);
    FileResult r = write_whole(*fs, journal, *end, bytes.data(), bytes.size());
    if (r.ok() && power) r = fs->sync_data(journal);
    if (!r.ok()) return r;
    *end += bytes.size();
    noted = steps_done;
    return r;
  }
};

uint32_t fresh_generation() {
  static uint32_t counter = 0;
  const uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return static_cast<uint32_t>(t ^ (t >> 32)) * 2654435761u + ++counter;
}

}  // namespace

FileResult ChangeFileSystem::open_journal(const std::string& key, JournalState** out, bool* made) {
  *made = false;
  if (auto it = journals_.find(key); it != journals_.end()) {
    *out = &it->second;
    return file_value(0);
  }
  FileResult f = inner_->create(key, true);
  if (!f.ok()) return f;
  JournalState j;
  j.file = static_cast<int32_t>(f.value);
  j.generation = fresh_generation();
  const std::vector<uint8_t> header = encode_journal_header(j.generation);
  FileResult r = write_whole(*inner_, j.file, 0, header.data(), header.size());
  if (!r.ok()) {
    inner_->close(j.file);
    inner_->remove(key);
    return r;
  }
  j.end = j.room = kJournalHeaderSize;
  *made = true;
  *out = &journals_.emplace(key, std::move(j)).first->second;
  return file_value(0);
}

FileResult ChangeFileSystem::checkpoint_journal(const std::string& key, bool remove) {
  auto it = journals_.find(key);
  if (it == journals_.end()) return file_value(0);
  JournalState& j = it->second;
  FileResult r = file_value(0);
  // What is held back of its files goes to them first (synced at power).
  std::set<std::string> written_now;
  for (const std::string& file_key : j.changed) {
    Pending* p = pending_of(file_key);
    if (p == nullptr || p->journal != key) continue;
    r = write_pending(file_key, *p, j.power);
    if (!r.ok()) return r;
    written_now.insert(file_key);
  }
  if (j.power) {
    for (const std::string& file_key : j.changed) {
      if (written_now.count(file_key)) continue;
      FileResult o = inner_->open(file_key, OpenMode::read);
      if (!o.ok()) continue;  // removed or renamed since: nothing of it to keep under that name
      FileResult s = inner_->sync(static_cast<int32_t>(o.value));
      inner_->close(static_cast<int32_t>(o.value));
      if (!s.ok() && r.ok()) r = s;
    }
    for (const std::string& d : j.directories) sync_directory(*inner_, d);
  }
  if (!r.ok()) return r;
  for (const std::string& file_key : written_now) pending_.erase(file_key);
  pending_changed();
  for (const std::string& file_key : j.changed)
    if (auto jt = journaled_.find(file_key); jt != journaled_.end() && jt->second == key) journaled_.erase(jt);
  const bool power = j.power;
  j.changed.clear();
  j.directories.clear();
  j.power = false;
  if (remove) {
    // Emptied before it goes, so that a removal that a power cut undoes
    // leaves nothing to replay.
    r = inner_->truncate(j.file, 0);
    if (r.ok() && power) r = inner_->sync_data(j.file);
    inner_->close(j.file);
    journals_.erase(it);
    if (r.ok()) r = inner_->remove(key);
    return r;
  }
  // Used again from its start: the new generation makes every record in
  // it stale, without changing its size.
  j.generation = j.generation + 1 == 0 ? 1 : j.generation + 1;
  const std::vector<uint8_t> header = encode_journal_header(j.generation);
  r = write_whole(*inner_, j.file, 0, header.data(), header.size());
  if (r.ok() && power) r = inner_->sync_data(j.file);
  if (!r.ok()) {
    // Records appended behind a header that did not take would be stale.
    // Every change it holds is in the files now: emptied and removed, it
    // is made again by the next change.
    if (inner_->truncate(j.file, 0).ok() && power) inner_->sync_data(j.file);
    inner_->close(j.file);
    journals_.erase(it);
    inner_->remove(key);
    return r;
  }
  j.end = kJournalHeaderSize;
  j.sequence = 0;
  return r;
}

bool ChangeFileSystem::holds_pending(const std::string& journal_key) const {
  for (const auto& [file_key, p] : pending_)
    if (p.journal == journal_key) return true;
  return false;
}

void ChangeFileSystem::drop_journal(const std::string& key) {
  auto it = journals_.find(key);
  if (it == journals_.end()) return;
  // Its landed bytes still held go to the files, so that reads until the
  // recovery see no older ones; recovery writes them again.
  for (auto pt = pending_.begin(); pt != pending_.end();) {
    if (pt->second.journal != key) {
      ++pt;
      continue;
    }
    write_pending(pt->first, pt->second, false);
    pt = pending_.erase(pt);
    pending_changed();
  }
  inner_->close(it->second.file);
  for (auto jt = journaled_.begin(); jt != journaled_.end();)
    jt = jt->second == key ? journaled_.erase(jt) : std::next(jt);
  journals_.erase(it);
}

FileResult ChangeFileSystem::write_held() {
  // Written as a commit without held bytes writes them: not synced, the
  // journals kept (replaying them writes the same bytes again), the files
  // noted as changed for their journal's checkpoint.  A change open now
  // reads the same bytes from the files from here on.
  FileResult result = file_value(0);
  for (auto it = pending_.begin(); it != pending_.end();) {
    FileResult r = write_pending(it->first, it->second, false);
    if (!r.ok()) {
      if (result.ok()) result = r;
      ++it;
      continue;
    }
    it = pending_.erase(it);
    pending_changed();
  }
  return result;
}

void ChangeFileSystem::set_deferred_writes(bool on) {
  if (!on) write_held();
  deferred_writes_ = on;
}

FileResult ChangeFileSystem::checkpoint(const std::string& journal_path) {
  return checkpoint_journal(key_of(journal_path), true);
}

FileResult ChangeFileSystem::checkpoint_all() {
  std::vector<std::string> keys;
  for (const auto& [key, j] : journals_) keys.push_back(key);
  FileResult result = file_value(0);
  for (const std::string& key : keys) {
    FileResult r = checkpoint_journal(key, true);
    if (!r.ok() && result.ok()) result = r;
  }
  return result;
}

FileResult ChangeFileSystem::settle(const std::string& file_key, const std::string& journal) {
  auto it = journaled_.find(file_key);
  if (it == journaled_.end() || it->second == journal) return file_value(0);
  const std::string owner = it->second;
  return checkpoint_journal(owner, false);
}

FileResult ChangeFileSystem::settle_open(int32_t file) {
  const Open* o = find(file);
  return o == nullptr ? file_value(0) : settle(o->path);
}

FileResult ChangeFileSystem::save_undo(const JournalChange& change, std::span<const JournalOpenFile> open_files,
                                       std::vector<UndoFile>* undo) {
  for (const JournalFile& f : change.files) {
    const std::string key = path_join(directory_key_, f.name);
    auto it = names_.find(key);
    if (it == names_.end()) return file_error(ENOENT);
    Entry& e = *it->second;
    UndoFile u;
    u.path = key;
    u.size = e.base_size;
    for (const JournalOpenFile& o : open_files)
      if (o.name == f.name) u.file = o.file;
    // The original bytes of every range the commit writes, and of what a
    // cut takes off.
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const JournalRange& r : f.ranges)
      if (r.offset < e.base_size) spans.emplace_back(r.offset, std::min<uint64_t>(e.base_size, r.offset + r.bytes.size()));
    if (f.cut < e.base_size) spans.emplace_back(f.cut, e.base_size);
    for (const auto& [from, to] : spans) {
      JournalRange saved{static_cast<uint32_t>(from), std::vector<uint8_t>(static_cast<size_t>(to - from))};
      for (uint64_t at = from; at < to;) {
        const uint64_t page = at / kPage, in = at % kPage;
        const uint64_t n = std::min<uint64_t>(kPage - in, to - at);
        uint8_t* out = saved.bytes.data() + (at - from);
        if (auto o = e.originals.find(page); o != e.originals.end()) {
          std::memcpy(out, o->second.data() + in, static_cast<size_t>(n));
        } else {
          FileResult r = read_base(e, at, out, n);
          if (!r.ok()) return r;
        }
        at += n;
      }
      u.ranges.push_back(std::move(saved));
    }
    undo->push_back(std::move(u));
  }
  return file_value(0);
}

FileResult ChangeFileSystem::put_back(const std::vector<UndoFile>& undo, bool power) {
  FileResult result = file_value(0);
  for (const UndoFile& u : undo) {
    int32_t file = u.file;
    if (file < 0) {
      FileResult o = inner_->open(u.path, OpenMode::read_write);
      if (!o.ok()) return o;
      file = static_cast<int32_t>(o.value);
    }
    FileResult r = file_value(0);
    for (size_t i = 0; r.ok() && i < u.ranges.size(); ++i)
      r = write_whole(*inner_, file, u.ranges[i].offset, u.ranges[i].bytes.data(), u.ranges[i].bytes.size());
    if (r.ok()) r = inner_->truncate(file, u.size);
    if (r.ok() && power) r = inner_->sync(file);
    if (u.file < 0) inner_->close(file);
    if (!r.ok() && result.ok()) result = r;
  }
  return result;
}

FileResult ChangeFileSystem::commit_change() {
  if (depth_ == 0) return commit_failure(EINVAL);
  if (depth_ > 1) {
    --depth_;
    return file_value(0);
  }
  if (doomed_) {
    end_change(false);
    return commit_failure(ECANCELED);
  }

  // What the change does: the steps in the order carried out (removes and
  // renames to fresh names first, then from those to the new names, then
  // creates, so that no step needs a name a later one frees), and the new
  // bytes of every page written.
  JournalChange change;
  change.durability = durability_;
  std::set<std::string> taken, written, step_directories;
  std::vector<JournalStep> second_hops, creates;
  std::vector<JournalOpenFile> open_files;
  for (const std::shared_ptr<Entry>& e : entries_) {
    if (e->origin.empty()) {
      if (e->path.empty()) continue;
      creates.push_back(JournalStep{JournalStepKind::create, {}, relative_name(e->path)});
      step_directories.insert(path_directory(e->path));
    } else if (e->path != e->origin) {
      step_directories.insert(path_directory(e->origin));
      if (e->path.empty()) {
        change.steps.push_back(JournalStep{JournalStepKind::remove, relative_name(e->origin), {}});
        continue;
      }
      const std::string temp = fresh_name(&taken, path_directory(e->origin));
      change.steps.push_back(JournalStep{JournalStepKind::rename, relative_name(e->origin), relative_name(temp)});
      second_hops.push_back(JournalStep{JournalStepKind::rename, relative_name(temp), relative_name(e->path)});
      step_directories.insert(path_directory(e->path));
    }
    const bool created = e->origin.empty();
    if (!created && e->pages.empty() && e->size == e->base_size && e->cut == e->base_size) continue;
    JournalFile jf;
    jf.name = relative_name(e->path);
    jf.cut = static_cast<uint32_t>(std::min(e->cut, e->base_size));
    jf.size = static_cast<uint32_t>(e->size);
    for (const auto& [page, bytes] : e->pages) {
      const uint64_t start = page * kPage;
      if (start >= e->size) break;
      const uint64_t n = std::min<uint64_t>(kPage, e->size - start);
      if (jf.ranges.empty() || jf.ranges.back().offset + jf.ranges.back().bytes.size() != start)
        jf.ranges.push_back(JournalRange{static_cast<uint32_t>(start), {}});
      std::vector<uint8_t>& out = jf.ranges.back().bytes;
      out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // A caller's file is written as it is open, but only under its own
    // name (a file's name is what a crash test's write log goes by).
    if (!created && e->path == e->origin)
      for (const auto& [number, o] : open_)
        if (number < kOwnNumbers && o.entry == e && o.mode != OpenMode::read) {
          open_files.push_back(JournalOpenFile{jf.name, number});
          break;
        }
    written.insert(e->path);
    change.files.push_back(std::move(jf));
  }
  for (auto* list : {&second_hops, &creates}) change.steps.insert(change.steps.end(), list->begin(), list->end());
  if (change.steps.empty() && change.files.empty()) {
    end_change(true);
    return file_value(0);
  }
  if (change.files.size() > kJournalMaxRecords || change.steps.size() > kJournalMaxRecords) {
    end_change(false);
    return commit_failure(EFBIG);
  }
  // Files that another journal holds changes of: that journal goes first.
  for (const std::shared_ptr<Entry>& e : entries_)
    for (const std::string* key : {&e->origin, &e->path}) {
      if (key->empty()) continue;
      FileResult s = settle(*key, journal_path_);
      if (!s.ok()) {
        end_change(false);
        return commit_failure(s.error);
      }
    }

  const bool power = durability_ == Durability::power;
  // A change that rewrites bytes inside one 512-byte block of one file,
  // which keeps its size, lands with that one write: a block goes to the
  // disk whole or not at all, and a program that dies either made the
  // write or did not.  No journal is made for it (an open's stamp of a
  // pair's header, say, costs no journal file and leaves the directory as
  // it was), as long as no journal holds earlier changes of that file that
  // a recovery would play over it.
  if (direct_block_writes_ && change.steps.empty() && change.files.size() == 1 &&
      change.files[0].ranges.size() == 1) {
    const JournalFile& f = change.files[0];
    const JournalRange& range = f.ranges[0];
    const std::string key = path_join(directory_key_, f.name);
    auto it = names_.find(key);
    const uint64_t first = range.offset, last = range.offset + range.bytes.size();
    if (it != names_.end() && !journaled_.count(key) && !range.bytes.empty() && f.size == it->second->base_size &&
        f.cut >= it->second->base_size && last <= it->second->base_size && first / kPage == (last - 1) / kPage) {
      // Its bytes as they were, put back should the write fail part way.
      std::vector<UndoFile> undo;
      FileResult saved = save_undo(change, open_files, &undo);
      if (!saved.ok()) {
        end_change(false);
        return commit_failure(saved.error);
      }
      int32_t file = -1;
      bool opened_here = false;
      if (!open_files.empty()) {
        file = open_files[0].file;
      } else {
        FileResult o = inner_->open(key, OpenMode::read_write);
        if (!o.ok()) {
          end_change(false);
          return commit_failure(o.error);
        }
        file = static_cast<int32_t>(o.value);
        opened_here = true;
      }
      FileResult w = write_whole(*inner_, file, first, range.bytes.data(), range.bytes.size());
      if (w.ok() && power) w = inner_->sync_data(file);
      if (opened_here) inner_->close(file);
      if (!w.ok()) {
        const int64_t left = put_back(undo, power).ok() ? 0 : 1;
        end_change(false);
        return commit_failure(w.error, left);
      }
      end_change(true);
      return file_value(0);
    }
  }
  JournalState* j = nullptr;
  bool made = false;
  FileResult r = open_journal(journal_path_, &j, &made);
  if (!r.ok()) {
    end_change(false);
    return commit_failure(r.error);
  }
  // A change that moves names is the only one of its generation, checkpointed
  // before and after: no replay ever meets a name that a change before or
  // after it moved.
  if (!change.steps.empty() && j->sequence > 0) {
    r = checkpoint_journal(journal_path_, false);
    if (!r.ok()) {
      end_change(false);
      return commit_failure(r.error);
    }
  }
  // A change without directory steps is put back in this process when
  // writing it fails after its record is in: its original bytes are kept
  // for that (most were read when the change first touched its pages).
  std::vector<UndoFile> undo;
  const bool undoable = change.steps.empty();
  // Held back, it writes no file at commit and needs nothing put back.
  const bool deferred = undoable && deferred_writes_;
  if (undoable && !deferred) {
    r = save_undo(change, open_files, &undo);
    if (!r.ok()) {
      if (made) {
        inner_->close(j->file);
        journals_.erase(journal_path_);
        inner_->remove(journal_path_);
      }
      end_change(false);
      return commit_failure(r.error);
    }
  }
  std::vector<uint8_t> record = encode_journal_change(change, j->generation, j->sequence + 1);
  const size_t record_size = record.size();
  // A journal that grows by a record at each change makes each sync at
  // "power" write its new size as well.  It grows ahead instead, by zeros
  // (which end a journal's reading) up to the next kJournalGrowth, so that
  // most records overwrite its space in place (with deferred writes: the
  // process's own layer, whose journal lives for a run of commands).
  const uint64_t record_end = j->end + record_size;
  if (power && deferred_writes_ && record_end > j->room) {
    const uint64_t ahead =
        std::min<uint64_t>((record_end + kJournalGrowth - 1) / kJournalGrowth * kJournalGrowth, kJournalCheckpointSize);
    if (ahead > record_end) record.resize(static_cast<size_t>(ahead - j->end), 0);
  }
  r = inner_->write_at(j->file, static_cast<int64_t>(j->end), record.data(), static_cast<uint32_t>(record.size()));
  // Short is a full disk, unless the record itself went down whole.
  if (r.ok() && static_cast<uint64_t>(r.value) < record_size) r = file_error(ENOSPC);
  if (r.ok()) j->room = std::max<uint64_t>(j->room, j->end + static_cast<uint64_t>(r.value));
  if (r.ok() && power) r = inner_->sync_data(j->file);
  if (r.ok() && power && !j->synced_once) sync_directory(*inner_, directory_key_);
  if (!r.ok()) {
    // Not landed, and no file touched yet.  A record cut short is no
    // record, but one that a failed write may still have put down whole
    // is spoiled at its start so that no recovery takes it up.
    int64_t left = 0;
    if (made) {
      inner_->close(j->file);
      journals_.erase(journal_path_);
      if (!inner_->remove(journal_path_).ok()) left = 1;
    } else {
      const uint8_t zeros[kJournalRecordFront] = {};
      if (!write_whole(*inner_, j->file, j->end, zeros, sizeof zeros).ok() &&
          !inner_->truncate(j->file, j->end).ok())
        left = 1;
      j->room = std::min(j->room, j->end);  // perhaps cut there
      if (left == 1) {
        // The journal is no longer one this layer can vouch for.
        drop_journal(journal_path_);
      }
    }
    end_change(false);
    return commit_failure(r.error, left);
  }
  j->synced_once = j->synced_once || power;
  const uint64_t record_at = j->end;
  j->end += record_size;
  ++j->sequence;

  if (deferred) {
    // Landed; its pages stay here for the next checkpoint.
    for (const std::shared_ptr<Entry>& e : entries_)
      if (!e->path.empty() && written.count(e->path)) hold(e->path, *e);
  } else {
    // Landed.  Its steps and bytes now, tried once more when a write fails
    // (each step is noted as carried out, each page written over whatever is
    // there), then left to recovery.
    CommitNote note;
    note.fs = inner_;
    note.journal = j->file;
    note.generation = j->generation;
    note.sequence = j->sequence;
    note.end = &j->end;
    note.power = power;
    note.directories.assign(step_directories.begin(), step_directories.end());
    std::string message;
    r = apply_journal_change(*inner_, directory_key_, change, 0, &note, open_files, &message);
    if (!r.ok() && undoable) {
      // Every file as before, and then the record spoiled (at power the files
      // synced first): a crash in between replays the change, which is the
      // state after it.
      const FileResult failure = r;
      FileResult u = put_back(undo, power);
      if (u.ok()) {
        const uint8_t zeros[kJournalRecordFront] = {};
        u = write_whole(*inner_, j->file, record_at, zeros, sizeof zeros);
        if (u.ok() && power) u = inner_->sync_data(j->file);
      }
      if (u.ok()) {
        j->end = record_at;
        --j->sequence;
        end_change(false);
        return commit_failure(failure.error, 0);
      }
    }
    if (!r.ok()) {
      message.clear();
      r = apply_journal_change(*inner_, directory_key_, change, note.noted, &note, open_files, &message);
    }
    if (!r.ok()) {
      drop_journal(journal_path_);
      end_change(false);
      return commit_failure(r.error, 1);
    }
  }
  j->power = j->power || power;
  for (const std::string& key : written) {
    j->changed.insert(key);
    journaled_[key] = journal_path_;
  }
  j->directories.insert(step_directories.begin(), step_directories.end());
  if (!change.steps.empty()) j->directories.insert(directory_key_);
  const bool checkpoint_now = !change.steps.empty() || j->end > kJournalCheckpointSize;
  const std::string key = journal_path_;
  end_change(true);
  if (checkpoint_now) {
    FileResult c = checkpoint_journal(key, false);
    if (!c.ok()) c = checkpoint_journal(key, false);
    if (!c.ok()) {
      // The change stands.  Bytes held back stay held, and the journal
      // that carries them stays in use, for the next checkpoint to try
      // again; otherwise the journal, no longer one to append to, is left
      // for recovery.
      if (!holds_pending(key)) drop_journal(key);
      return commit_failure(c.error, 2);
    }
  }
  return file_value(0);
}

void ChangeFileSystem::end_change(bool landed) {
  pending_changed();  // open files may stand at other paths after it
  for (const std::shared_ptr<Entry>& e : entries_)
    if (e->base_file >= 0 && !e->base_borrowed) inner_->close(e->base_file);
  for (auto& [number, o] : open_) {
    if (!o.entry) continue;
    if (landed) {
      if (!o.entry->path.empty()) o.path = o.entry->path;
      if (number >= kOwnNumbers && o.inner < 0 && !o.entry->path.empty()) {
        FileResult f = inner_->open(o.entry->path, o.mode);
        if (f.ok()) o.inner = static_cast<int32_t>(f.value);
      }
    }
    o.entry.reset();
  }
  names_.clear();
  vacated_.clear();
  entries_.clear();
  allowed_keys_.clear();
  depth_ = 0;
  doomed_ = false;
}

// ---- The file system calls ----

FileResult ChangeFileSystem::open(const std::string& path, OpenMode mode) {
  const std::string key = key_of(path);
  if (depth_ > 0 && !path.empty()) {
    if (auto it = names_.find(key); it != names_.end()) {
      const std::shared_ptr<Entry>& e = it->second;
      if (mode != OpenMode::read && e->read_only) return file_error(EACCES);
      if (e->origin == key && e->path == key) {
        FileResult r = inner_->open(key, mode);
        if (r.ok()) put_open(static_cast<int32_t>(r.value), Open{key, mode, e, -1});
        return r;
      }
      return file_value(add_own(Open{key, mode, e, -1}));
    }
    if (vacated_.count(key)) return file_error(ENOENT);
  }
  FileResult r = inner_->open(path, mode);
  if (r.ok()) put_open(static_cast<int32_t>(r.value), Open{key, mode, nullptr, -1});
  return r;
}

FileResult ChangeFileSystem::create(const std::string& path, bool exclusive) {
  if (depth_ == 0 || path.empty()) {
    if (!journaled_.empty()) {
      FileResult s = settle(key_of(path));
      if (!s.ok()) return s;
    }
    FileResult r = inner_->create(path, exclusive);
    if (r.ok()) put_open(static_cast<int32_t>(r.value), Open{key_of(path), OpenMode::read_write, nullptr, -1});
    return r;
  }
  const std::string key = key_of(path);
  if (!in_change_directory(key)) return file_error(EXDEV);
  std::shared_ptr<Entry> e;
  if (auto it = names_.find(key); it != names_.end()) {
    e = it->second;
  } else if (!vacated_.count(key)) {
    FileInfo info;
    FileResult s = inner_->stat(key, &info);
    if (!s.ok()) return s;
    if (info.exists && !info.is_regular) return file_error(exclusive ? EEXIST : EISDIR);
    if (info.exists) {
      int error = 0;
      e = entry_at(key, &error);
      if (!e) return file_error(error);
    }
  }
  if (e) {
    if (exclusive) return file_error(EEXIST);
    if (e->read_only) return file_error(EACCES);
    entry_truncate(*e, 0);  // the same file, emptied
    return open(path, OpenMode::read_write);
  }
  e = std::make_shared<Entry>();
  e->path = key;
  names_[key] = e;
  entries_.push_back(e);
  return file_value(add_own(Open{key, OpenMode::read_write, e, -1}));
}

FileResult ChangeFileSystem::close(int32_t file) {
  auto it = open_.find(file);
  if (file < kOwnNumbers) {
    if (it != open_.end()) {
      Entry* e = it->second.entry.get();
      if (e != nullptr && e->base_borrowed && e->base_file == file) {
        e->base_file = -1;
        e->base_borrowed = false;
      }
      drop_open(it);
    }
    return inner_->close(file);
  }
  if (it == open_.end()) return file_error(EBADF);
  const int32_t inner = it->second.inner;
  drop_open(it);
  return inner >= 0 ? inner_->close(inner) : file_value(0);
}

FileResult ChangeFileSystem::seek(int32_t file, int64_t offset) {
  if (file < kOwnNumbers) return inner_->seek(file, offset);
  Open* o = find(file);
  if (o == nullptr || (!o->entry && o->inner < 0)) return file_error(EBADF);
  return o->inner >= 0 ? inner_->seek(o->inner, offset) : FileSystem::seek(file, offset);
}

FileResult ChangeFileSystem::read_at(int32_t file, int64_t offset, void* buffer, uint32_t count) {
  if (depth_ == 0 && file < kOwnNumbers && pending_.empty()) return inner_->read_at(file, offset, buffer, count);
  Open* o = find(file);
  if (o == nullptr) return file < kOwnNumbers ? inner_->read_at(file, offset, buffer, count) : file_error(EBADF);
  if (o->entry) {
    if (o->mode == OpenMode::write) return file_error(EBADF);
    return entry_read(*o->entry, offset, static_cast<uint8_t*>(buffer), count);
  }
  const int32_t inner = file < kOwnNumbers ? file : o->inner;
  if (inner < 0) return file_error(EBADF);
  if (const Pending* p = held_of(*o)) {
    if (o->mode == OpenMode::write) return file_error(EBADF);
    return pending_read(*p, inner, offset, static_cast<uint8_t*>(buffer), count);
  }
  return inner_->read_at(inner, offset, buffer, count);
}

FileResult ChangeFileSystem::positioned_read(int32_t file, int64_t offset, void* buffer, uint32_t count) {
  // Outside a change, a file with no landed bytes held is positioned and
  // read in the file inside, as seek and read_at each do: a file of the
  // layer inside by its own number, one of this layer's own numbers by
  // the file it has inside.
  if (depth_ == 0) {
    if (file < kOwnNumbers && pending_.empty()) return inner_->positioned_read(file, offset, buffer, count);
    Open* o = find(file);
    if (o == nullptr) {
      if (file < kOwnNumbers) return inner_->positioned_read(file, offset, buffer, count);
    } else if (!o->entry && held_of(*o) == nullptr) {
      const int32_t inner = file < kOwnNumbers ? file : o->inner;
      if (inner >= 0) return inner_->positioned_read(inner, offset, buffer, count);
    }
  }
  return FileSystem::positioned_read(file, offset, buffer, count);
}

FileResult ChangeFileSystem::write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) {
  Open* o = file < kOwnNumbers && depth_ == 0 ? nullptr : find(file);
  if (depth_ == 0) {
    if (!journaled_.empty()) {
      FileResult s = settle_open(file);
      if (!s.ok()) return s;
    }
    if (file < kOwnNumbers) return inner_->write_at(file, offset, buffer, count);
    return o != nullptr && o->inner >= 0 ? inner_->write_at(o->inner, offset, buffer, count) : file_error(EBADF);
  }
  if (o != nullptr && o->mode == OpenMode::read) return file_error(EBADF);
  if (offset < 0) return file_error(EINVAL);
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  if (static_cast<uint64_t>(offset) + count > kMaximumFileSize) return file_error(EFBIG);
  int error = 0;
  std::shared_ptr<Entry> e = entry_of(file, o, &error);
  if (!e) return file_error(error);
  return entry_write(*e, offset, static_cast<const uint8_t*>(buffer), count);
}

FileResult ChangeFileSystem::size(int32_t file) {
  if (depth_ == 0 && file < kOwnNumbers && pending_.empty()) return inner_->size(file);
  Open* o = find(file);
  if (o == nullptr) return file < kOwnNumbers ? inner_->size(file) : file_error(EBADF);
  if (o->entry) return file_value(static_cast<int64_t>(o->entry->size));
  const int32_t inner = file < kOwnNumbers ? file : o->inner;
  if (const Pending* p = pending_of(o->path); p != nullptr && inner >= 0) return file_value(static_cast<int64_t>(p->size));
  return inner >= 0 ? inner_->size(inner) : file_error(EBADF);
}

FileResult ChangeFileSystem::truncate(int32_t file, uint64_t size) {
  Open* o = file < kOwnNumbers && depth_ == 0 ? nullptr : find(file);
  if (depth_ == 0) {
    if (!journaled_.empty()) {
      FileResult s = settle_open(file);
      if (!s.ok()) return s;
    }
    if (file < kOwnNumbers) return inner_->truncate(file, size);
    return o != nullptr && o->inner >= 0 ? inner_->truncate(o->inner, size) : file_error(EBADF);
  }
  if (o != nullptr && o->mode == OpenMode::read) return file_error(EINVAL);
  if (size > kMaximumFileSize) return file_error(EFBIG);
  int error = 0;
  std::shared_ptr<Entry> e = entry_of(file, o, &error);
  if (!e) return file_error(error);
  entry_truncate(*e, size);
  return file_value(0);
}

FileResult ChangeFileSystem::sync(int32_t file) {
  Open* o = file < kOwnNumbers && depth_ == 0 ? nullptr : find(file);
  if (o != nullptr && o->entry) return file_value(0);  // landed, and synced, at commit
  if (file < kOwnNumbers) return inner_->sync(file);
  return o != nullptr && o->inner >= 0 ? inner_->sync(o->inner) : file_error(EBADF);
}

FileResult ChangeFileSystem::lock(int32_t file, LockKind kind) {
  // Another program may read the files once it holds a lock: they hold
  // every landed byte by then (what fails to be written stays held, and
  // its journal carries it).
  if (!pending_.empty()) write_held();
  if (file < kOwnNumbers) return inner_->lock(file, kind);
  Open* o = find(file);
  if (o == nullptr) return file_error(EBADF);
  if (o->inner >= 0) return inner_->lock(o->inner, kind);
  return o->entry ? file_value(0) : file_error(EBADF);
}

// The number of the file inside for a file of this layer, or -1.
int32_t ChangeFileSystem::inner_number(int32_t file) {
  if (file < kOwnNumbers) return file;
  const Open* o = find(file);
  return o != nullptr ? o->inner : -1;
}

FileResult ChangeFileSystem::stat_open(int32_t file, FileInfo* info) {
  const int32_t inner = inner_number(file);
  if (inner >= 0) {
    FileResult r = inner_->stat_open(inner, info);
    if (const Open* o = pending_.empty() ? nullptr : find(file); r.ok() && o != nullptr)
      if (const Pending* p = pending_of(o->path)) info->size = p->size;
    return r;
  }
  *info = FileInfo{};
  return file_error(find(file) != nullptr ? ENOSYS : EBADF);
}

FileResult ChangeFileSystem::keep_across_exec(int32_t file) {
  const int32_t inner = inner_number(file);
  if (inner >= 0) return inner_->keep_across_exec(inner);
  return file_error(find(file) != nullptr ? ENOSYS : EBADF);
}

FileResult ChangeFileSystem::stat(const std::string& path, FileInfo* info) {
  if (depth_ > 0 && !path.empty()) {
    const std::string key = key_of(path);
    if (auto it = names_.find(key); it != names_.end()) {
      *info = FileInfo{};
      info->exists = info->resolves = info->is_regular = true;
      info->read_only = it->second->read_only;
      info->size = it->second->size;
      return file_value(0);
    }
    if (vacated_.count(key)) {
      *info = FileInfo{};
      return file_value(0);
    }
  }
  FileResult r = inner_->stat(path, info);
  if (r.ok() && info->is_regular && !pending_.empty())
    if (const Pending* p = pending_of(key_of(path))) info->size = p->size;
  return r;
}

FileResult ChangeFileSystem::rename(const std::string& from, const std::string& to) {
  if (depth_ == 0) {
    if (!journaled_.empty()) {
      FileResult s = settle(key_of(from));
      if (s.ok()) s = settle(key_of(to));
      if (!s.ok()) return s;
    }
    FileResult r = inner_->rename(from, to);
    if (r.ok()) {
      const std::string a = key_of(from), b = key_of(to);
      for (auto& [number, o] : open_)
        if (o.path == a) o.path = b;
      pending_changed();
    }
    return r;
  }
  if (from.empty() || to.empty()) return file_error(ENOENT);
  const std::string a = key_of(from), b = key_of(to);
  if (!in_change_directory(a) || !in_change_directory(b)) return file_error(EXDEV);
  int error = 0;
  std::shared_ptr<Entry> e = entry_at(a, &error);
  if (!e) return file_error(error);
  if (names_.count(b)) return file_error(EEXIST);
  if (!vacated_.count(b)) {
    FileInfo info;
    FileResult s = inner_->stat(b, &info);
    if (!s.ok()) return s;
    if (info.exists) return file_error(EEXIST);
  }
  names_.erase(a);
  vacated_.insert(a);
  names_[b] = e;
  e->path = b;
  return file_value(0);
}

FileResult ChangeFileSystem::remove(const std::string& path) {
  if (depth_ == 0 || path.empty()) {
    if (!journaled_.empty()) {
      FileResult s = settle(key_of(path));
      if (!s.ok()) return s;
    }
    return inner_->remove(path);
  }
  const std::string key = key_of(path);
  int error = 0;
  std::shared_ptr<Entry> e = entry_at(key, &error);
  if (!e) return file_error(error);
  names_.erase(key);
  vacated_.insert(key);
  e->path.clear();
  return file_value(0);
}

FileResult ChangeFileSystem::list_directory(const std::string& path, std::vector<std::string>* names) {
  FileResult r = inner_->list_directory(path, names);
  if (!r.ok() || depth_ == 0) return r;
  const std::string directory = key_of(path);
  if (!allowed_keys_.count(directory)) return r;
  std::set<std::string> shown;
  for (const std::string& name : *names) {
    const std::string key = path_join(directory, name);
    if (!vacated_.count(key) || names_.count(key)) shown.insert(name);
  }
  for (const auto& [key, e] : names_)
    if (path_directory(key) == directory) shown.insert(path_name(key));
  names->assign(shown.begin(), shown.end());
  return r;
}

namespace {
Durability g_durability = Durability::power;
}  // namespace

Durability change_durability() { return g_durability; }
void set_change_durability(Durability durability) { g_durability = durability; }

ChangeFileSystem& default_change_file_system() {
  static ChangeFileSystem& fs = [] () -> ChangeFileSystem& {
    static ChangeFileSystem layer(&default_cached_file_system());
    layer.set_direct_block_writes(true);
    return layer;
  }();
  return fs;
}

ChangeFileSystem* selected_change_file_system() { return dynamic_cast<ChangeFileSystem*>(&file_system()); }

}  // namespace host
