// The file system selected for the process, and the shared positioning check.
#include "host/file_system.h"

#include <cerrno>

#include "host/change_file_system.h"

namespace host {

namespace {
FileSystem* g_selected = nullptr;
}  // namespace

FileResult FileSystem::seek(int32_t, int64_t offset) {
  // DOS file pointers are 32-bit unsigned values.
  if (offset < 0 || offset > 0xFFFFFFFFll) return file_error(EINVAL);
  return file_value(offset);
}

FileResult FileSystem::positioned_read(int32_t file, int64_t offset, void* buffer, uint32_t count) {
  FileResult positioned = seek(file, offset);
  if (!positioned.ok()) {
    positioned.at_positioning = true;
    return positioned;
  }
  return read_at(file, offset, buffer, count);
}

FileResult FileSystem::stat_open(int32_t, FileInfo* info) {
  *info = FileInfo{};
  return file_error(ENOSYS);
}

FileResult FileSystem::keep_across_exec(int32_t) { return file_error(ENOSYS); }

FileSystem& file_system() { return g_selected != nullptr ? *g_selected : default_change_file_system(); }

void set_file_system(FileSystem* fs) { g_selected = fs; }

}  // namespace host
