// The printer spool as readable text: the bytes the modules sent to the
// printer port with the printer's control sequences taken out, split into
// pages at form feeds, and written out as plain text or as a PDF of
// monospaced text.
//
// Taken out: ESC and the sequence it starts (ESC "@", ESC "E" and other
// two-byte sequences; PCL sequences such as ESC "&l0O" and ESC "(s16.66H":
// a parameterised character, an optional group letter, then values each
// ended by a parameter letter, lower case going on, upper case ending),
// CR, SI, DC2 and the other control characters.  LF ends a line, FF ends
// a page; trailing blanks of a line and empty pages at the end are
// dropped.  Bytes above 127 are kept (code page 437).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vrn::shell {

using SpoolPage = std::vector<std::string>;

std::vector<SpoolPage> spool_pages(std::string_view bytes);

// True when the spool holds PCL sequences (sent by "HPL" or "HPD"
// printer types): such a spool goes to a host printer unchanged.
bool spool_has_pcl(std::string_view bytes);

// The pages as UTF-8 text, lines ended by LF, pages separated by FF.
std::string spool_plain_text(const std::vector<SpoolPage>& pages);

// The pages as a PDF (US letter, Courier 10 point, 6 lines per inch, 60
// lines a sheet; a longer page goes on over more sheets).
std::string spool_pdf(const std::vector<SpoolPage>& pages);

}  // namespace vrn::shell
