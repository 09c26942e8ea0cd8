// Check and Repair: looks at every file of the package that a damage would
// make unusable, says what it found, and offers what can be done without
// losing a record.
//
// Looked at, in this order: the leftovers of work that did not finish (the
// kept-aside list XXQORXX of Include New Data Files, QORTEMP.DTA or
// QORTEMP.IDD of a reduce), first so that a kept copy is offered before a
// rebuild; the three lists (TICLIST in the ticker data directory, ACCLIST
// and COMMIS in the profit manager directory) with the keyed file checker;
// the header of every ticker data file; the market data file's
// header; holiday.idx, whose records must each hold their own year.
//
// What is offered:
//   - a damaged list: a new index built from the live records of its data
//     file (the keyed repair), the damaged pair kept aside as BASE.IXn /
//     BASE.DTn;
//   - a leftover whose real file is missing or damaged: the kept copy put
//     back under the real name (a damaged real file is first kept aside
//     under a new name, never overwritten or deleted);
//   - a leftover beside a sound real file: its removal, after a second
//     question, since its records are then gone.
// Ticker data file headers, the market data file and holiday.idx are
// reported only: nothing here can rebuild them.
#pragma once

#include <string>
#include <vector>

namespace vrn::shell {

enum class CheckState { sound, missing, damaged, leftover };
enum class CheckOffer { none, rebuild, restore, remove };

struct CheckItem {
  std::string name;     // what the user knows it as: TICLIST, QORTEMP.DTA, ...
  std::string finding;  // one line of what was found
  CheckState state = CheckState::sound;
  CheckOffer offer = CheckOffer::none;
  std::string path;      // the list's base path, or the leftover's path (without extension for XXQORXX)
  std::string real;      // a leftover's real file (base path for XXQORXX), empty when unknown
  unsigned record_length = 0;  // of a list
};

// Looks at the package (the current directory, with the paths of the
// loaded settings).  Reads only.
std::vector<CheckItem> check_package();

// Carries out the item's offer; `outcome` says what was done (or why not).
// True when something was changed.
bool carry_out_offer(const CheckItem& item, std::string* outcome);

// The screen: runs the check, shows its findings, asks about each offer
// one at a time (Y carries it out, N or Esc passes it by), checks again
// after changes and shows what was found and done; Esc returns.
void run_check_and_repair();

}  // namespace vrn::shell
