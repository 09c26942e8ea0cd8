// Data file housekeeping of VRNMOD1: the Ctrl-Backspace warning before a
// ticker or an account and their files are deleted, the reduce question
// when the first data date of a ticker with data moves later, and Include
// New Data Files (function 608), which builds the master ticker list anew
// from the headers of the ticker data files on disk.
//
// Include New Data Files keeps the old list aside as XXQORXX.DAT/.IDX until
// the run is over; at its end exactly one list is left under TICLIST and
// the XXQORXX files are gone.  When the old list cannot be moved aside
// whole or the new one cannot be opened, the old list is put back as it
// was and the function stops.  A file error that stops the run asks
// whether the old list is to be restored.  Every run ends with a notice
// that waits for a key: how the run ended, how many data files were read,
// stored, renamed and skipped, and which list is in use now (or why
// nothing was done).
#pragma once

#include <cstdint>

#include "vrnlib/dates/dates.h"

namespace vrnmod1 {

inline constexpr int16_t kTickerListKind = 0;
inline constexpr int16_t kAccountListKind = 1;

// Answers of confirm_interruption.
inline constexpr int16_t kInterruptionGoOn = 0;
inline constexpr int16_t kInterruptionStop = 1;
inline constexpr int16_t kInterruptionRestore = 2;

// The Ctrl-Backspace warning for list kind 0 (tickers) or 1 (accounts).
// Result 1 for yes, 0 for no, -1 when ended with Enter (taken as no).
int16_t confirm_delete(int16_t list_kind);

// The reduce question for the ticker in fields (1..16, maintain_list's
// buffers); on yes the ticker data file is rebuilt to start at new_first.
// Result 1 for yes, 0 for no, -1 for Enter, whatever the rebuild returned.
int16_t confirm_reduce(vrn::DayNumber new_first, char* const* fields);

// Function 608 of VRNMOD1.
void include_new_data_files();

// Help page explaining a kept-aside list found at the start of a function.
inline constexpr int16_t kHelpLeftoverList = 60;

// Results of settle_leftover_list.
inline constexpr int16_t kLeftoverNone = 0;      // no XXQORXX file was there
inline constexpr int16_t kLeftoverRestored = 1;  // the kept-aside pair is TICLIST again
inline constexpr int16_t kLeftoverDeleted = 2;   // the XXQORXX files are gone
inline constexpr int16_t kLeftoverKept = 3;      // left where it was

// XXQORXX files left by an Include New Data Files run that did not end: the
// help page, then the question.  A whole pair may be restored (the list
// under TICLIST, which that run left partial, gives way) or deleted; one
// file alone may only be deleted.  Enter counts as no; an unanswered
// leftover stays.  Called with the ticker list closed.
int16_t settle_leftover_list();

// The interruption question of a long list build; name is what is being
// built ("Master Ticker List").  Result 0 go on, 1 stop and keep what was
// built, 2 stop and restore the old list.
int16_t confirm_interruption(bool kept_aside, const char* name);

}  // namespace vrnmod1
