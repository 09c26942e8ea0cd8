// Bytes that a program of the package hands to the program that replaces
// it, for the name maps of dos_files.cc: an anonymous memory file left open
// across exec, named by the environment variable VRN_NAME_MAPS_FD, with the
// current directory in front (the maps' directories are spelt relative to
// it: a program in another directory takes nothing).
#pragma once

#include <string>
#include <string_view>

namespace host {

// The bytes the previous program handed over, taken once (the file mapped
// for the life of the process and closed, the variable removed); empty
// when there are none or they were handed over in another directory.
std::string_view take_handed_over_name_bytes();

// Hands the bytes to the program about to be started by exec; the file
// number to give to withdraw_name_bytes when the exec fails, or -1.
int hand_over_name_bytes(const std::string& bytes);
void withdraw_name_bytes(int file);

}  // namespace host
