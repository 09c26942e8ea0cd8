// Dispatch of the data subcommands; see data_commands.h.
#include "data_io/data_commands.h"

#include <cstring>

#include "data_io/export_command.h"
#include "data_io/holidays_command.h"
#include "data_io/import_command.h"
#include "data_io/verify_command.h"

namespace vrn::data_io {
namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};
constexpr Command kCommands[] = {
    {"holidays", run_holidays_command},
    {"export", run_export_command},
    {"import", run_import_command},
    {"verify", run_verify_command},
};

}  // namespace

bool is_data_command(const char* name) {
  for (const Command& c : kCommands) {
    if (std::strcmp(c.name, name) == 0) return true;
  }
  return false;
}

int run_data_command(int argc, char** argv) {
  for (const Command& c : kCommands) {
    if (std::strcmp(c.name, argv[0]) == 0) return c.run(argc, argv);
  }
  return 2;
}

}  // namespace vrn::data_io
