// VRNMOD1: started by the package shell with a launch line.
#include "vrnlib/frame/module_program.h"
#include "vrnmod1/module_table.h"

int main(int argc, char** argv) { vrn::run_module_program(vrnmod1::module_constants(), argc, argv); }
