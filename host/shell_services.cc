// Directory, link and environment services for the package shell.
#include "host/shell_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/change_file_system.h"
#include "host/dos_files.h"

namespace host {

namespace {
FileResult fail_errno() { return file_error(errno == ENOENT || errno == ENOTDIR ? kDosErrorNotFound : errno); }
}  // namespace

DateTime local_date_time() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  DateTime t;
  t.year = static_cast<uint16_t>(local.tm_year + 1900);
  t.month = static_cast<uint8_t>(local.tm_mon + 1);
  t.day = static_cast<uint8_t>(local.tm_mday);
  t.weekday = static_cast<uint8_t>(local.tm_wday);
  t.hours = static_cast<uint8_t>(local.tm_hour);
  t.minutes = static_cast<uint8_t>(local.tm_min);
  t.seconds = static_cast<uint8_t>(local.tm_sec);
  t.hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
  return t;
}

FileResult change_directory(std::string_view dos_path) {
  const std::string path = host_path(dos_path);
  if (path.empty()) return file_error(kDosErrorNotFound);
  // A journal and the files it holds are known by paths that may be
  // relative to the directory left: they are done with first.
  if (ChangeFileSystem* change = selected_change_file_system(); change != nullptr && !change->in_change())
    change->checkpoint_all();
  return ::chdir(path.c_str()) == 0 ? file_value(0) : fail_errno();
}

std::string absolute_path(std::string_view host_file_path) {
  char resolved[PATH_MAX];
  const std::string path(host_file_path);
  if (::realpath(path.c_str(), resolved) == nullptr) return std::string();
  return resolved;
}

std::string path_from_current(std::string_view host_file_path) {
  const std::string path(host_file_path);
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return std::string();
  return std::string(here) + "/" + path;
}

FileResult make_link(std::string_view target, std::string_view dos_link) {
  const std::string link = host_path(dos_link);
  struct stat st;
  if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.c_str());
  return ::symlink(std::string(target).c_str(), link.c_str()) == 0 ? file_value(0) : fail_errno();
}

bool is_link(std::string_view dos_path) {
  const std::string path = host_path(dos_path);
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void set_environment_value(const char* name, std::string_view value) {
  ::setenv(name, std::string(value).c_str(), 1);
}

}  // namespace host
