// What every program of the package does right after it took the package
// lock and before it reads a data file: a journal VRNPKG.JNL left by a
// program that died part way through a change is played back, so that
// every file is as it was before that change or as it was after it, and
// the durability setting of the package (VRN.CFG) becomes the process's.
//
// A journal played back is said on the message line of the program's first
// screen.  A journal the change layer refuses (damaged, or one whose roll
// back could not be carried out) is left as it is with every file: a box
// names it and says what to do, and the program changes nothing.
#pragma once

#include <cstdint>

#include "host/change_journal.h"

namespace vrn {

// The message line texts of a start that found a journal: one that held
// no complete change, and one whose changes were put right.
inline constexpr char kRecoveryDroppedNote[] =
    "A change a program had only begun when it stopped was dropped; no file had changed.";
inline constexpr char kRecoveryPlayedNote[] =
    "A change left unfinished when a program stopped was put right in every file.";
// The note for an outcome, or nullptr (nothing to say).
const char* recovery_note(host::RecoveryReport::Outcome outcome);

// The journal of a change that the change layer keeps within one data
// directory (an import's rows of one security into the ticker data
// directory, say) while a package journal cannot take the data
// directories; one in the ticker and one in the market data directory at
// most.
inline constexpr char kDirectoryJournalName[] = "VRNIMPRT.JNL";

// Plays the package's journal back (through the process's change layer
// when it has one), then the directory journals, and reports what
// happened (the first journal refused or failed, else the first played
// back); no screen is touched.
host::RecoveryReport recover_package_journal();

// Loads the settings, applies the durability setting and plays a left
// journal back, noting it for the first screen.  False after the box of a
// journal that was refused: the program must not go on.
bool settle_package_journal();

}  // namespace vrn
