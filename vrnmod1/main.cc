// VRNMOD1: started by the package shell with a launch line.
#include "vrnlib/frame/module_program.h"
#include "vrnmod1/module_table.h"

namespace {

constexpr vrn::ProgramInfo kInfo{
    "VRNMOD1",
    "usage: VRNMOD1 LAUNCH-LINE      (started by the menu of ./VRN.EXE)\n"
    "       VRNMOD1 --help | --version\n"
    "The securities and accounts module: the master ticker list, option details,\n"
    "the account list, Include New Data Files and the list reports.  The shell\n"
    "VRN.EXE starts it with an encoded launch line; typed by hand it prints\n"
    "\"Please type CVRN <CR> to Start QOR Marquell\" and ends.\n"
    "It runs in the package directory (the current directory): it reads\n"
    "QORPARMS.IDX, VRNMOD1.MSG and VRNLIB.MSG there, and holiday.idx, to which it\n"
    "adds the holidays of a year the file lacks.  It reads and writes, in the data\n"
    "directories QORPARMS.IDX names: the master ticker list\n"
    "TICLIST.DAT/.IDX, the ticker data files (.DTA), the group data files (.IDD),\n"
    "the option data files, the account list ACCLIST.DAT/.IDX; it reads COMMIS and\n"
    "deletes a removed account's profit manager files.  Printed reports are added\n"
    "to VRNPRINT.SPL.  When it ends it starts ./VRN.EXE again with its reply.\n"};

}  // namespace

int main(int argc, char** argv) {
  vrn::run_module_program(vrnmod1::module_constants(), kInfo, argc, argv);
}
