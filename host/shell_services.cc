// Directory, link and environment services for the package shell.
#include "host/shell_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "host/dos_files.h"
#include "host/virtual_pc.h"

namespace host {

namespace {
int fail_errno() {
  pc().error_number = errno == ENOENT || errno == ENOTDIR ? kDosErrorNotFound : errno;
  return -1;
}
}  // namespace

int change_directory(std::string_view dos_path) {
  const std::string path = host_path(dos_path);
  if (path.empty()) {
    pc().error_number = kDosErrorNotFound;
    return -1;
  }
  return ::chdir(path.c_str()) == 0 ? 0 : fail_errno();
}

std::string absolute_path(std::string_view host_file_path) {
  char resolved[PATH_MAX];
  const std::string path(host_file_path);
  if (::realpath(path.c_str(), resolved) == nullptr) return std::string();
  return resolved;
}

int make_link(std::string_view target, std::string_view dos_link) {
  const std::string link = host_path(dos_link);
  struct stat st;
  if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.c_str());
  return ::symlink(std::string(target).c_str(), link.c_str()) == 0 ? 0 : fail_errno();
}

std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void set_environment_value(const char* name, std::string_view value) {
  ::setenv(name, std::string(value).c_str(), 1);
}

}  // namespace host
