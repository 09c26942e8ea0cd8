// The data subcommands of `vrn`, dispatched by name.
#pragma once

namespace vrn::data_io {

// True for "holidays", "export", "import" and "verify".
bool is_data_command(const char* name);
// Runs the subcommand argv[0] with its arguments; its exit code.
int run_data_command(int argc, char** argv);

}  // namespace vrn::data_io
