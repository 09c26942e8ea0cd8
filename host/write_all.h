// Writing a whole buffer to a file descriptor.  A terminal, a pipe or a
// file may take fewer bytes than asked, and a signal (a resize, a stop)
// may interrupt the call; every writer of the host layer goes through this
// loop instead of calling write(2) once and hoping.  Only write(2) is
// used, so the signal handlers that put the terminal back may call it.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// Writes all `length` bytes, going on after short writes and EINTR.
// Returns 0, or the errno value of the write that failed (EIO when the
// descriptor took nothing).
int write_all(int fd, const void* bytes, size_t length);

inline int write_all(int fd, std::string_view bytes) {
  return write_all(fd, bytes.data(), bytes.size());
}

}  // namespace host
