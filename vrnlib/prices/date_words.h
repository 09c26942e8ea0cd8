// Day numbers in the date words of the package's files.
//
// The price files, the market data file and the option data file headers
// keep their dates as words written with put_word (low byte d % 256, high
// byte d / 256, both truncated toward zero) and read with get_word_biased
// (256 less when the high byte is 80h or more).  Every day from 0
// (12/31/79) to 32767 reads back as itself, and so does nearly every day
// before 1979's last 256; but the days -256 to -1 (04/19/79 to 12/30/79)
// have a high byte of 0 and read back as 0 to 255 (05/08/79, day -237,
// would come back as 01/19/80), and a negative multiple of 256 comes back
// 256 days earlier.  A typed date that goes into such a word is refused
// before anything is written.
#pragma once

#include "vrnlib/dates/dates.h"

namespace vrn {

// True when put_word and get_word_biased give the day back unchanged.
bool date_word_holds(DayNumber day);

// The earliest day, from `day` on and not before `earliest`, that a date
// word holds.
DayNumber first_storable_day_from(DayNumber day, DayNumber earliest = INT16_MIN);

// A typed day that a date word cannot hold, or one before `earliest` (a
// file whose word reads the days below it as "no date"): beeps, says in a
// box which is the earliest date from the typed one on that can be stored,
// waits for a key and restores the screen; returns true, and the caller
// edits the date again.  Any other day: false, nothing shown.
bool refuse_unstorable_date(DayNumber day, DayNumber earliest = INT16_MIN);

// The two lines of the box for `day` (`line` 0 or 1), into `out`.
void unstorable_date_line(DayNumber day, DayNumber earliest, int line, char* out, int size);

}  // namespace vrn
