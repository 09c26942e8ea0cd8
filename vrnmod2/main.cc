// VRNMOD2: started by the package shell with a launch line.
#include "vrnlib/frame/module_program.h"
#include "vrnmod2/module_table.h"

int main(int argc, char** argv) { vrn::run_module_program(vrnmod2::module_constants(), argc, argv); }
