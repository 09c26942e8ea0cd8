// The change layer: writes held in memory during a change, landed at its
// commit through a rollback journal.
#include "host/change_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
}

std::string ChangeFileSystem::key_of(const std::string& path) {
  const std::string key = memory_path_key(path);
  return !path.empty() && path[0] == '/' ? "/" + key : key;
}

bool ChangeFileSystem::in_change_directory(const std::string& key) const {
  return path_directory(key) == directory_key_ && is_plain_file_name(path_name(key));
}

ChangeFileSystem::Open* ChangeFileSystem::find(int32_t file) {
  auto it = open_.find(file);
  return it == open_.end() ? nullptr : &it->second;
}

int32_t ChangeFileSystem::add_own(Open o) {
  while (open_.count(next_own_)) next_own_ = next_own_ == INT32_MAX ? kOwnNumbers : next_own_ + 1;
  const int32_t n = next_own_;
  next_own_ = next_own_ == INT32_MAX ? kOwnNumbers : next_own_ + 1;
  put_open(n, std::move(o));
  return n;
}

void ChangeFileSystem::put_open(int32_t number, Open o) {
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
  FileResult r = inner_->stat(key, &info);
  if (!r.ok() || !info.exists || !info.is_regular) {
    *error = !r.ok() ? r.error : info.is_directory ? EISDIR : ENOENT;
    return nullptr;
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
  return entry_at(o->path, error);
}

// ---- Reading and writing a file held by the change ----

FileResult ChangeFileSystem::read_base(Entry& e, uint64_t offset, uint8_t* out, uint64_t count) {
  if (count == 0) return file_value(0);
  if (e.base_file < 0) {
    FileResult f = inner_->open(e.origin, OpenMode::read);
    if (!f.ok()) return f;
    e.base_file = static_cast<int32_t>(f.value);
  }
  FileResult r = inner_->read_at(e.base_file, static_cast<int64_t>(offset), out, static_cast<uint32_t>(count));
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

// ---- Changes ----

FileResult ChangeFileSystem::begin_change(const std::string& journal_path, Durability durability) {
  if (depth_ > 0) {
    ++depth_;
    if (durability == Durability::power) durability_ = Durability::power;
    return file_value(0);
  }
  const std::string key = key_of(journal_path);
  if (key.empty() || key == "/") return file_error(EINVAL);
  FileInfo info;
  FileResult r = inner_->stat(key, &info);
  if (!r.ok()) return r;
  if (info.exists) return file_error(EEXIST);
  journal_path_ = key;
  directory_key_ = path_directory(key);
  durability_ = durability;
  depth_ = 1;
  doomed_ = false;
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
  return host::recover_change(*inner_, key_of(journal_path), report);
}

std::string ChangeFileSystem::fresh_name(std::set<std::string>* taken) {
  for (uint32_t n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "~CH%05X.TMP", n & 0xFFFFF);
    const std::string key = path_join(directory_key_, name);
    FileInfo info;
    if (taken->count(key) || names_.count(key) || vacated_.count(key)) continue;
    if (inner_->stat(key, &info).ok() && info.exists) continue;
    taken->insert(key);
    return name;
  }
}

FileResult ChangeFileSystem::write_contents(const Entry& e) {
  FileResult f = inner_->open(e.path, OpenMode::read_write);
  if (!f.ok()) return f;
  const int32_t file = static_cast<int32_t>(f.value);
  FileResult r = file_value(0);
  if (e.cut < e.base_size) r = inner_->truncate(file, e.cut);
  uint64_t end = std::min(e.cut, e.base_size);
  for (auto it = e.pages.begin(); r.ok() && it != e.pages.end(); ++it) {
    const uint64_t start = it->first * kPage;
    if (start >= e.size) break;
    const uint64_t n = std::min<uint64_t>(kPage, e.size - start);
    r = write_whole(*inner_, file, start, it->second.data(), static_cast<size_t>(n));
    end = std::max(end, start + n);
  }
  if (r.ok() && end != e.size) r = inner_->truncate(file, e.size);
  if (r.ok() && durability_ == Durability::power) r = inner_->sync(file);
  FileResult c = inner_->close(file);
  return r.ok() ? c : r;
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

  // What the change does: the steps in the order carried out, the
  // original bytes of every range about to be written.
  Journal journal;
  journal.durability = durability_;
  std::set<std::string> taken;
  std::vector<JournalStep> first_hops, second_hops, creates;
  std::vector<std::string> aside_names;
  std::vector<const Entry*> to_write;
  for (const std::shared_ptr<Entry>& e : entries_) {
    if (e->origin.empty()) {
      if (e->path.empty()) continue;
      creates.push_back(JournalStep{JournalStepKind::create, {}, path_name(e->path)});
      to_write.push_back(e.get());
      continue;
    }
    if (e->path != e->origin) {
      const std::string temp = fresh_name(&taken);
      const bool removed = e->path.empty();
      first_hops.push_back(JournalStep{removed ? JournalStepKind::set_aside : JournalStepKind::rename,
                                       path_name(e->origin), temp});
      if (removed) {
        aside_names.push_back(temp);
        continue;
      }
      second_hops.push_back(JournalStep{JournalStepKind::rename, temp, path_name(e->path)});
    }
    if (e->pages.empty() && e->size == e->base_size && e->cut == e->base_size) continue;
    JournalFile jf;
    jf.name = path_name(e->origin);
    jf.original_size = static_cast<uint32_t>(e->base_size);
    const uint64_t pages = (e->base_size + kPage - 1) / kPage;
    for (uint64_t p = 0; p < pages; ++p) {
      if (!e->pages.count(p) && (p + 1) * kPage <= e->cut) continue;
      const uint64_t start = p * kPage, n = std::min<uint64_t>(kPage, e->base_size - start);
      if (jf.ranges.empty() || jf.ranges.back().offset + jf.ranges.back().bytes.size() != start)
        jf.ranges.push_back(JournalRange{static_cast<uint32_t>(start), {}});
      std::vector<uint8_t>& bytes = jf.ranges.back().bytes;
      const size_t old = bytes.size();
      bytes.resize(old + static_cast<size_t>(n));
      FileResult r = read_base(*e, start, bytes.data() + old, n);
      if (!r.ok()) {
        end_change(false);
        return commit_failure(r.error);
      }
    }
    journal.files.push_back(std::move(jf));
    to_write.push_back(e.get());
  }
  for (auto* list : {&first_hops, &second_hops, &creates})
    journal.steps.insert(journal.steps.end(), list->begin(), list->end());
  if (journal.steps.empty() && to_write.empty()) {
    end_change(true);
    return file_value(0);
  }
  if (journal.files.size() > kJournalMaxRecords || journal.steps.size() > kJournalMaxRecords) {
    end_change(false);
    return commit_failure(EFBIG);
  }

  const bool power = durability_ == Durability::power;
  // The journal, whole, before any file changes; its marker last.
  FileResult f = inner_->create(journal_path_, true);
  if (!f.ok()) {
    end_change(false);
    return commit_failure(f.error);
  }
  const int32_t jfile = static_cast<int32_t>(f.value);
  const std::vector<uint8_t> body = encode_journal_body(journal);
  const std::vector<uint8_t> marker = encode_journal_marker(journal, body);
  FileResult r = write_whole(*inner_, jfile, kJournalBodyOffset, body.data(), body.size());
  if (r.ok() && power) r = inner_->sync(jfile);
  if (r.ok()) r = write_whole(*inner_, jfile, 0, marker.data(), marker.size());
  if (r.ok() && power) r = inner_->sync(jfile);
  if (!r.ok()) {
    // No file was touched: the journal only has to go.
    inner_->close(jfile);
    inner_->remove(journal_path_);
    end_change(false);
    return commit_failure(r.error);
  }
  if (power) sync_directory(*inner_, directory_key_);

  // The steps, each noted as done, then the contents.
  for (size_t i = 0; r.ok() && i < journal.steps.size(); ++i) {
    const JournalStep& s = journal.steps[i];
    const std::string to = path_join(directory_key_, s.to);
    if (s.kind == JournalStepKind::create) {
      FileResult c = inner_->create(to, true);
      r = c.ok() ? inner_->close(static_cast<int32_t>(c.value)) : c;
    } else {
      r = inner_->rename(path_join(directory_key_, s.from), to);
    }
    if (r.ok()) {
      const std::vector<uint8_t> state = encode_journal_state(JournalState::applying, static_cast<uint16_t>(i + 1));
      r = write_whole(*inner_, jfile, kJournalStateOffset, state.data(), state.size());
      if (r.ok() && power) r = inner_->sync(jfile);
    }
  }
  for (size_t i = 0; r.ok() && i < to_write.size(); ++i) r = write_contents(*to_write[i]);
  if (r.ok() && power && !journal.steps.empty()) sync_directory(*inner_, directory_key_);
  // With files set aside, the change is marked done before they go, so
  // that a crash in between finishes it rather than rolling back without
  // them; without, removing the journal alone lands the change.
  if (r.ok() && !aside_names.empty()) {
    const std::vector<uint8_t> state = encode_journal_state(JournalState::done, static_cast<uint16_t>(journal.steps.size()));
    r = write_whole(*inner_, jfile, kJournalStateOffset, state.data(), state.size());
    if (r.ok() && power) r = inner_->sync(jfile);
  }
  inner_->close(jfile);
  if (!r.ok()) {
    RecoveryReport report;
    const FileResult back = host::recover_change(*inner_, journal_path_, &report);
    end_change(false);
    return commit_failure(r.error, back.ok() ? 0 : 1);
  }

  // Landed: what is left is tidying up.
  FileResult tidy = file_value(0);
  for (const std::string& name : aside_names) {
    FileResult d = inner_->remove(path_join(directory_key_, name));
    if (!d.ok() && tidy.ok()) tidy = d;
  }
  if (tidy.ok()) {
    tidy = inner_->remove(journal_path_);
    if (tidy.ok() && power) sync_directory(*inner_, directory_key_);
  }
  end_change(true);
  if (!tidy.ok()) {
    return commit_failure(tidy.error, 2);
  }
  return file_value(0);
}

void ChangeFileSystem::end_change(bool landed) {
  for (const std::shared_ptr<Entry>& e : entries_)
    if (e->base_file >= 0) inner_->close(e->base_file);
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
    if (it != open_.end()) drop_open(it);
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
  if (depth_ == 0 && file < kOwnNumbers) return inner_->read_at(file, offset, buffer, count);
  Open* o = find(file);
  if (o == nullptr) return file < kOwnNumbers ? inner_->read_at(file, offset, buffer, count) : file_error(EBADF);
  if (o->entry) {
    if (o->mode == OpenMode::write) return file_error(EBADF);
    return entry_read(*o->entry, offset, static_cast<uint8_t*>(buffer), count);
  }
  const int32_t inner = file < kOwnNumbers ? file : o->inner;
  return inner >= 0 ? inner_->read_at(inner, offset, buffer, count) : file_error(EBADF);
}

FileResult ChangeFileSystem::write_at(int32_t file, int64_t offset, const void* buffer, uint32_t count) {
  Open* o = file < kOwnNumbers && depth_ == 0 ? nullptr : find(file);
  if (depth_ == 0) {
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
  if (depth_ == 0 && file < kOwnNumbers) return inner_->size(file);
  Open* o = find(file);
  if (o == nullptr) return file < kOwnNumbers ? inner_->size(file) : file_error(EBADF);
  if (o->entry) return file_value(static_cast<int64_t>(o->entry->size));
  const int32_t inner = file < kOwnNumbers ? file : o->inner;
  return inner >= 0 ? inner_->size(inner) : file_error(EBADF);
}

FileResult ChangeFileSystem::truncate(int32_t file, uint64_t size) {
  Open* o = file < kOwnNumbers && depth_ == 0 ? nullptr : find(file);
  if (depth_ == 0) {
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
  if (inner >= 0) return inner_->stat_open(inner, info);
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
  return inner_->stat(path, info);
}

FileResult ChangeFileSystem::rename(const std::string& from, const std::string& to) {
  if (depth_ == 0) {
    FileResult r = inner_->rename(from, to);
    if (r.ok()) {
      const std::string a = key_of(from), b = key_of(to);
      for (auto& [number, o] : open_)
        if (o.path == a) o.path = b;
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
  if (depth_ == 0 || path.empty()) return inner_->remove(path);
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
  if (!r.ok() || depth_ == 0 || key_of(path) != directory_key_) return r;
  std::set<std::string> shown;
  for (const std::string& name : *names) {
    const std::string key = path_join(directory_key_, name);
    if (!vacated_.count(key) || names_.count(key)) shown.insert(name);
  }
  for (const auto& [key, e] : names_) shown.insert(path_name(key));
  names->assign(shown.begin(), shown.end());
  return r;
}

namespace {
Durability g_durability = Durability::power;
}  // namespace

Durability change_durability() { return g_durability; }
void set_change_durability(Durability durability) { g_durability = durability; }

ChangeFileSystem& default_change_file_system() {
  static ChangeFileSystem fs(&default_fault_file_system());
  return fs;
}

ChangeFileSystem* selected_change_file_system() { return dynamic_cast<ChangeFileSystem*>(&file_system()); }

}  // namespace host
