// The hand-over of name map bytes across exec: see name_map_handover.h.
#include "host/name_map_handover.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

namespace host {

namespace {

constexpr const char* kVariable = "VRN_NAME_MAPS_FD";

std::string current_directory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace

std::string_view take_handed_over_name_bytes() {
  const char* text = std::getenv(kVariable);
  if (text == nullptr) return {};
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  ::unsetenv(kVariable);
  if (end == text || *end != '\0' || fd < 0 || fd > INT_MAX) return {};
  const int file = static_cast<int>(fd);
  struct stat st;
  // Only an anonymous memory file of ours: never a file the user named.
  if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 0) return {};
  void* mapped = MAP_FAILED;
  if (st.st_size > 0 && st.st_size < (off_t{64} << 20))
    mapped = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, file, 0);
  ::close(file);
  if (mapped == MAP_FAILED) return {};
  // Kept mapped for the life of the process: its names are looked at in place.
  const std::string_view bytes(static_cast<const char*>(mapped), static_cast<size_t>(st.st_size));
  const std::string directory = current_directory() + '\0';
  if (directory.size() == 1 || bytes.substr(0, directory.size()) != directory) return {};
  return bytes.substr(directory.size());
}

int hand_over_name_bytes(const std::string& bytes) {
  ::unsetenv(kVariable);
  const std::string directory = current_directory();
  if (bytes.empty() || directory.empty()) return -1;
  const int file = ::memfd_create("vrn-name-maps", 0);
  if (file < 0) return -1;
  const std::string all = directory + '\0' + bytes;
  size_t done = 0;
  while (done < all.size()) {
    const ssize_t n = ::write(file, all.data() + done, all.size() - done);
    if (n <= 0) {
      ::close(file);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  ::setenv(kVariable, std::to_string(file).c_str(), 1);
  return file;
}

void withdraw_name_bytes(int file) {
  ::unsetenv(kVariable);
  if (file >= 0) ::close(file);
}

}  // namespace host
