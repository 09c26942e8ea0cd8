// The shell's Import and Export screen: the data subcommands of `vrn`
// (import, export, verify) for users of the menu.  The user picks one,
// types the CSV file's name, and watches a progress line on the message
// line while it runs; the summary comes in a notice and the whole report
// (every refused row with its line, or every verify finding) goes to the
// printer spool, where Printed Output shows it.  The shell holds the
// package lock for the whole run, as it does for the modules.
#pragma once

namespace vrn::shell {

void run_data_io_screen();

}  // namespace vrn::shell
