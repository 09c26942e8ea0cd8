// What a shell command line writes to its standard output.
#pragma once

#include <cstdio>
#include <string>

namespace e2e {

// The whole output of `command` run by the shell; "" when it cannot be run.
inline std::string command_output(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

}  // namespace e2e
