// VRNMOD9D: started by the package shell with a launch line.
#include "vrnlib/frame/module_program.h"
#include "vrnmod9d/module_table.h"

int main(int argc, char** argv) { vrn::run_module_program(vrnmod9d::module_constants(), argc, argv); }
