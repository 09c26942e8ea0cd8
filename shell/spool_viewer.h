// The shell's view of the printed output: the spool of the printer port
// ("VRNPRINT.SPL" in the package directory) shown as plain text, pages
// divided by a page-break line, with keys to send it to a host printer
// (raw when it holds PCL, else as plain text), to save it as plain text
// ("VRNPRINT.TXT") or as PDF ("VRNPRINT.PDF"), and to clear it.
#pragma once

namespace vrn::shell {

inline constexpr char kSpoolTextName[] = "VRNPRINT.TXT";
inline constexpr char kSpoolPdfName[] = "VRNPRINT.PDF";
inline constexpr char kSpoolViewerTitle[] = " Printed Output ";
inline constexpr char kSpoolEmptyText[] = "Nothing has been printed since the output was cleared.";
// Up, Down, PgUp, PgDn and Ctrl-Home, Ctrl-End move through the lines;
// Left, Right, Home and End move sideways over lines wider than the screen.
inline constexpr char kSpoolKeys[] =
    "Arrows PgUp PgDn Home End Ctrl-Home/End  P print  T text  F PDF  C clear  Esc";

// Runs the viewer until Esc.
void run_spool_viewer();

}  // namespace vrn::shell
