// Process id, user name and host name from the operating system.
#include "host/process_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>

namespace host {

int64_t process_id() { return static_cast<int64_t>(::getpid()); }

std::string user_name() {
  const uid_t uid = ::geteuid();
  passwd entry{};
  passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0')
    return found->pw_name;
  return "uid " + std::to_string(static_cast<unsigned long>(uid));
}

std::string host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

}  // namespace host
