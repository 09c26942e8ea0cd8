// vrn: the package shell (installed as VRN.EXE in a package directory).
//   vrn                  the menu, in the current directory
//   vrn DIR              the menu, in the package directory DIR
//   vrn init DIR [--demo] [--force]   makes a package directory, keeping
//                                      every file that is already there
//   vrn holidays|export|import|verify ...   the data subcommands (data_io/)
//   vrn chart SYMBOL|market --values ...    the numbers of a chart (charts/)
//   vrn --help, vrn --version
// A module that ends starts VRN.EXE again with its reply line, which brings
// the menu back with that function selected.  A reply line never begins
// with "--", so a sole --help or --version is always the user's.
#include <cstdio>
#include <string>
#include <vector>

#include "charts/chart_command.h"
#include "data_io/data_commands.h"
#include "host/dos_files.h"
#include "host/headless.h"
#include "host/program.h"
#include "host/shell_services.h"
#include "host/terminal.h"
#include "shell/package_init.h"
#include "shell/shell_app.h"
#include "vrnlib/frame/launch_line.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/package_lock.h"
#include "vrnlib/frame/package_recovery.h"
#include "vrnlib/frame/program_info.h"

namespace {

constexpr vrn::ProgramInfo kInfo{
    "vrn",
    "usage: vrn                     the menu, in the current directory\n"
    "       vrn DIR                 the menu, in the package directory DIR\n"
    "       vrn init DIR [--demo] [--force] [--plain]\n"
    "                               make DIR a package directory (vrn init --help)\n"
    "       vrn export prices|tickers|market ...   CSV out (vrn export --help)\n"
    "       vrn import prices|tickers|market FILE...   CSV in (vrn import --help)\n"
    "       vrn verify [SYMBOL...]  checks the data files (vrn verify --help)\n"
    "       vrn holidays YEAR | --apply  the exchange calendar (vrn holidays --help)\n"
    "       vrn chart SYMBOL|market --values  a chart's numbers as CSV (vrn chart --help)\n"
    "       vrn --help | --version\n"
    "The package shell; in a package directory it is VRN.EXE, so cd DIR && ./VRN.EXE\n"
    "shows the menu.  It reads QORPARMS.IDX (Settings writes it), starts the modules\n"
    "./VRNMOD1 ./VRNMOD2 ./VRNMOD9D for the menu's functions and takes them back when\n"
    "they end, and shows or prints VRNPRINT.SPL, the modules' printed output.\n"
    "It needs a terminal of at least 80x25 whose type (TERM) this system knows.\n"
    "Where QORPARMS.IDX is missing or empty it says so and changes nothing.\n"
    "It holds the package lock VRN.LCK (exclusive) while it and the modules it starts\n"
    "run; where another program has it, it names that program and changes nothing.\n"
    "vrn init takes the same lock while it writes.\n"};

std::string directory_of(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

int run_init(int argc, char** argv) {
  vrn::shell::InitOptions options;
  std::string message;
  std::vector<std::string> arguments(argv + 2, argv + argc);
  if (!vrn::shell::parse_init_arguments(arguments, &options, &message)) {
    std::fprintf(stderr, "vrn init: %s\n", message.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(vrn::shell::kInitHelp, stdout);
    return 0;
  }
  options.program_directory = directory_of(host::absolute_path(argv[0]));
  // No terminal is taken; the headless machine runs on the real calendar.
  host::start_headless();
  host::set_clock(host::local_date_time());
  vrn::shell::InitReport report;
  const int result = vrn::shell::initialize_package(options, &report, &message);
  std::fputs(vrn::shell::format_init_report(report).c_str(), stdout);
  if (result != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "vrn init: %s\n", message.c_str());
    return 1;
  }
  std::printf("vrn init: package %s in %s; start it with: cd %s && ./VRN.EXE\n",
              report.kept.empty() ? "made" : "ready", options.directory.c_str(),
              options.directory.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (vrn::answer_info_request(kInfo, argc, argv)) return 0;
  host::set_program_path(argc > 0 ? argv[0] : "vrn");
  if (argc >= 2 && std::string(argv[1]) == "init") return run_init(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "chart") return vrn::charts::run_chart_command(argc - 1, argv + 1);
  if (argc >= 2 && vrn::data_io::is_data_command(argv[1])) return vrn::data_io::run_data_command(argc - 1, argv + 1);

  // One argument that names a directory: the package to run in.  Anything
  // else is a module's reply line.
  std::string reply;
  if (argc == 2 && host::dos_is_directory(argv[1])) {
    if (!host::change_directory(argv[1]).ok()) {
      std::fprintf(stderr, "vrn: cannot enter %s\n", argv[1]);
      return 1;
    }
  } else {
    reply = vrn::command_tail_of(argc, argv);
  }
  // A parameter file without a record (no byte, or zero bytes only) is no
  // package either: the modules would refuse it.
  if (const vrn::ParameterFileState state = vrn::parameter_file_state();
      state != vrn::ParameterFileState::record) {
    std::fprintf(stderr, "vrn: no package here (QORPARMS.IDX is %s); make one with: vrn init DIR\n",
                 state == vrn::ParameterFileState::missing ? "missing" : "empty");
    return 1;
  }
  if (!host::start_terminal()) {
    std::fprintf(stderr, "vrn: %s\n", host::start_refusal().c_str());
    return 1;
  }
  // One writer per package: the lock handed over by the module that
  // replied, or taken now, before any file of the package is written.
  if (const vrn::PackageLock& lock = vrn::hold_package_lock("vrn"); lock.state != vrn::LockState::held) {
    vrn::load_settings();
    vrn::show_lock_refusal("vrn", lock);
    host::exit_program(1);
  }
  // A change left half done by a program that died is played back before
  // any data file is read; a journal that cannot be stops the shell.
  if (!vrn::settle_package_journal()) host::exit_program(1);
  vrn::shell::run_shell(reply);
  host::exit_program(0);
}
