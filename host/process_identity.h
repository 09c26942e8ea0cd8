// Who this process is, in words a person at another terminal recognises:
// its process id, the user it runs for and the machine it runs on.  The
// package lock writes them into its lock file for the box of a program
// that finds the package in use.
#pragma once

#include <cstdint>
#include <string>

namespace host {

int64_t process_id();
// The login name of the process's user; its number ("uid 1000") when the
// user database has no name for it.
std::string user_name();
// The machine's host name; "localhost" when it has none.
std::string host_name();

}  // namespace host
