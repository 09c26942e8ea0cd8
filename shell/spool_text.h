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
//
// The print pitch is followed on the way: SI (and ESC SI) switches
// condensed print on, DC2 switches it off; in PCL a pitch of 15 or more
// characters an inch (ESC "(s16.66H") or the compressed pitch ESC "&k2S"
// is condensed, a smaller pitch (ESC "(s10H") or ESC "&k0S" is not; the
// resets ESC "@" and ESC "E" end it.  A page is condensed when text was
// put on it in condensed print or when one of its lines is wider than 80
// columns: the 132-column reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vrn::shell {

inline constexpr size_t kNormalColumns = 80;

struct SpoolPage {
  std::vector<std::string> lines;  // code page 437, without line ends
  bool condensed = false;          // set in condensed print (a 132-column report)
  bool operator==(const SpoolPage&) const = default;
};

std::vector<SpoolPage> spool_pages(std::string_view bytes);

// True when the spool holds PCL sequences (sent by "HPL" or "HPD"
// printer types): such a spool goes to a host printer unchanged.
bool spool_has_pcl(std::string_view bytes);

// The pages as UTF-8 text, lines ended by LF, pages separated by FF.
std::string spool_plain_text(const std::vector<SpoolPage>& pages);

// The byte of the PDF's WinAnsiEncoding for a code page 437 byte: the same
// letter or sign where the standard fonts have it (é, £, ü, ½, °, ±, ß
// ...), the plain ASCII characters as themselves; else a close ASCII
// character: "-" and "=" for horizontal lines, "|" for vertical ones, "+"
// for corners, tees and crosses, "#" for the blocks, "<" ">" "=" "~" for
// the comparison signs; "?" for the rest (Greek letters, most
// mathematical signs, the control-range symbols).
uint8_t cp437_to_win_ansi(uint8_t byte);

// The pages as a PDF (US letter, portrait, Courier 10 point, 6 lines per
// inch, 60 lines a sheet; a longer page goes on over more sheets).  A
// normal page has 10 characters an inch from a 0.75-inch left margin; a
// condensed page is set narrower (horizontal scaling of the same font) so
// that 132 columns, or its widest line when that is wider, fill 8 inches
// between 0.25-inch margins, as a condensed printer puts them on paper.
std::string spool_pdf(const std::vector<SpoolPage>& pages);

}  // namespace vrn::shell
