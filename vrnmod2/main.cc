// VRNMOD2: started by the package shell with a launch line.
#include "vrnlib/frame/module_program.h"
#include "vrnmod2/module_table.h"

namespace {

constexpr vrn::ProgramInfo kInfo{
    "VRNMOD2",
    "usage: VRNMOD2 LAUNCH-LINE      (started by the menu of ./VRN.EXE)\n"
    "       VRNMOD2 --help | --version\n"
    "The price entry module: the daily prices of one security at a time, the daily\n"
    "market data, and the ticker data report.  The shell VRN.EXE starts it with an\n"
    "encoded launch line; typed by hand it prints\n"
    "\"Please type CVRN <CR> to Start QOR Marquell\" and ends.\n"
    "It runs in the package directory (the current directory): it reads\n"
    "QORPARMS.IDX and VRNMOD2.MSG there, and holiday.idx, to which it adds the\n"
    "holidays of a year the file lacks.  It reads the\n"
    "master ticker list TICLIST.DAT/.IDX and reads and writes the ticker data files\n"
    "(.DTA) and the market data file MKTDATA.DAT in the data directories\n"
    "QORPARMS.IDX names.  Printed reports are added to VRNPRINT.SPL.  When it ends\n"
    "it starts ./VRN.EXE again with its reply.\n"};

}  // namespace

int main(int argc, char** argv) {
  vrn::run_module_program(vrnmod2::module_constants(), kInfo, argc, argv);
}
