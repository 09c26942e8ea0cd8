// Printer output on the first parallel printer, one character at a time
// through the BIOS printer services (interrupt 17h): characters and text,
// the single control characters the reports need, the HP LaserJet set-up,
// the printer-ready check with its message on row 24, and the commands
// every printed report sends at its start and end by the printer type of
// Settings.
//
// Printer types: "HPL" and "HPD" change what is sent; "OTH", "P24" and
// anything else are treated alike.  No state is kept between calls.
#pragma once

#include <cstdint>

#include "vrnlib/base/settings.h"

namespace vrn {

// Status bits of the BIOS printer services.
inline constexpr uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr uint8_t kPrinterIoErrorBit = 0x08;

inline constexpr char kPrinterNotReadyMessage[] =
    "Your printer is turned off or out of paper. Press Y to continue or ESC to exit.";
inline constexpr char kPrintingNotice[] = "Printing......";

// Control characters.
inline constexpr uint8_t kEscape = 27, kCarriageReturn = 13, kLineFeed = 10, kFormFeed = 12,
                         kCondensed = 15, kCondensedOff = 18;

// The texts sent after ESC by set_up_laser_jet, in order.
inline constexpr const char* kLaserJetSetUp[] = {"&l0O",  "(8U",  "(s0P", "(s10H",
                                                  "(s12V", "(s0S", "(s0B", "(s3T",
                                                  "&l8C",  "&l6D", "&k12H"};
// Page length and margins, sent by check_printer to a ready "HPL" printer.
inline constexpr char kLaserJetPageLength[] = "&l60fl2E";
// 16.66 characters per inch for 132-column reports on LaserJet printers.
inline constexpr char kLaserJetCondensed[] = "(s16.66H";

// Sends the character (BIOS function 00h); the status byte, or -1 for a
// printer number outside 0-2 (nothing sent).
int16_t print_char(int16_t printer, uint8_t character);
// Reads the status (BIOS function 02h); the status byte, or -1 for a
// printer number outside 0-2.
int16_t printer_status(int16_t printer);
// Sends every character of the text to printer 0, a carriage return before
// each line feed.  Returns the last status byte in the high byte and the
// last character in the low byte (0 for an empty text).
int16_t print_string(const char* text);

void print_escape();
void print_carriage_return();
void print_line_feed();
void print_form_feed();
void print_condensed();
void print_condensed_off();
// ESC "@": the start of every report.
void print_reset();
// ESC and each text of kLaserJetSetUp.
void set_up_laser_jet();

// 0 when printer 0 is ready (an "HPL" printer then gets its page length);
// otherwise beeps, asks on row 24 (Y checks again; N or Esc gives up) and
// restores the row: 1 when the user gave up.
int16_t check_printer();

// True for the printer types of Settings that change what is sent.
bool printer_is_laser_jet();  // "HPL"
bool printer_is_desk_jet();   // "HPD"

// "Printing......" at (row, column) in the colours, blinking.
void show_printing_notice(int16_t row, int16_t column, ColourPair colours);

// The start of a printed report: the printer check when Settings asks for
// it (1: the user gave up and nothing was sent), then the reset, the
// LaserJet set-up for "HPL" and, for a 132-column report, condensed print
// for the type.  0 when the report may be printed.
int16_t start_report_printing(int16_t columns);
// The end of a printed report after its last form feed: ESC "E" for
// "HPL"; for a 132-column report also ESC "E" for "HPD", otherwise (not
// "HPL") condensed print off.
void finish_report_printing(int16_t columns);

}  // namespace vrn
