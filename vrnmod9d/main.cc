// VRNMOD9D: started by the package shell with a launch line.
#include "vrnlib/frame/module_program.h"
#include "vrnmod9d/module_table.h"

namespace {

// Passes the command line to the shared module frame together with two constant records: this name
// and usage text, and the function table from module_constants(). The usage text repeats the
// message file name held in that table, so a change to one needs the same change in the other.
constexpr vrn::ProgramInfo kInfo{
    "VRNMOD9D",
    "usage: VRNMOD9D LAUNCH-LINE     (started by the menu of ./VRN.EXE)\n"
    "       VRNMOD9D --help | --version\n"
    "The chart selection module: which indicators are drawn on ticker charts and\n"
    "market charts, daily and weekly.  The shell VRN.EXE starts it with an encoded\n"
    "launch line; typed by hand it prints\n"
    "\"Please type CVRN <CR> to Start QOR Marquell\" and ends.\n"
    "It runs in the package directory (the current directory) and reads\n"
    "QORPARMS.IDX and VRNMOD9D.MSG there.  It reads and writes the\n"
    "chart choice files DTICKER.CTR and WTICKER.CTR (in the ticker data directory)\n"
    "and DMARKET.CTR and WMARKET.CTR (in the market data directory).  When it ends\n"
    "it starts ./VRN.EXE again with its reply.\n"};

}  // namespace

int main(int argc, char** argv) {
  // No status is passed back here: if this call returns, main runs off its end and the process
  // exits with 0.
  vrn::run_module_program(vrnmod9d::module_constants(), kInfo, argc, argv);
}
