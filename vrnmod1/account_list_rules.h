// The account list (function 1040 of VRNMOD1) and its rules inside the
// list maintenance, with the list of commission schedule codes read from
// "COMMIS" at its start: an account's commission code must name one of
// them.
#pragma once

#include <cstdint>

#include "vrnmod1/maintain_list.h"

namespace vrnmod1 {

extern const ListRules kAccountRules;

// Function 1040.
void account_list();

// The commission code list: one heap node per schedule of "COMMIS" (a key
// ending in "00", without those two characters), always closed by one
// empty node that searches do not compare.
struct CommissionCode {
  char code[10] = {};
  CommissionCode* next = nullptr;
};
// False when COMMIS was found damaged (its box shown): the codes it holds
// are not known, so accounts are not to be checked against an empty list.
bool load_commission_codes();
void free_commission_codes();
const CommissionCode* commission_codes();
// Exact comparison against the codes of the list.
bool is_commission_code(const char* code);

// Fields 1 to 10 on the screen row at their form columns in the field
// colours; the description and broker are cut to 20 characters, and the
// commission fields are emptied when the code is no longer in the list.
void show_account_row(ListSession& s, int16_t screen_row);

}  // namespace vrnmod1
