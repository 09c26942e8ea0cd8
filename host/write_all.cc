// The write loop of the host layer.
#include "host/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace host {

int write_all(int fd, const void* bytes, size_t length) {
  const char* next = static_cast<const char*>(bytes);
  while (length > 0) {
    const ssize_t n = ::write(fd, next, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    next += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace host
