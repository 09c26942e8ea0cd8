// Printer output and the printer-ready check, over interrupt 17h.
#include "vrnlib/screen/printer.h"

#include <cstring>

#include "vrnlib/diag/heap.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {

constexpr int16_t kPrinterInterrupt = 0x17;
constexpr int16_t kReportWideColumns = 132;

int16_t printer_call(int16_t function, int16_t printer, uint8_t character) {
  if (printer < 0 || printer > 2) return -1;
  RegisterBlock in;
  in.ah = static_cast<uint16_t>(function);
  in.al = character;
  in.dh = 0;
  in.dl = static_cast<uint16_t>(printer);
  RegisterBlock out;
  issue_interrupt(kPrinterInterrupt, &in, &out);
  return static_cast<int16_t>(out.ah & 0xFF);
}

void print_byte(uint8_t character) { print_char(0, character); }

// ESC and then the text.
void print_escape_text(const char* text) {
  print_escape();
  print_string(text);
}

bool printer_type_is(const char* type) {
  return std::strncmp(settings.printer_type, type, sizeof settings.printer_type) == 0;
}

bool printer_ready(int16_t status) {
  return status >= 0 && (status & (kPrinterOutOfPaper | kPrinterIoErrorBit)) == 0;
}

}  // namespace

int16_t print_char(int16_t printer, uint8_t character) {
  return printer_call(0x00, printer, character);
}

int16_t printer_status(int16_t printer) { return printer_call(0x02, printer, 0); }

int16_t print_string(const char* text) {
  if (text == nullptr) return 0;
  int16_t status = 0;
  uint8_t last = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    last = static_cast<uint8_t>(*p);
    if (last == kLineFeed) print_byte(kCarriageReturn);
    status = print_char(0, last);
  }
  return static_cast<int16_t>(static_cast<uint16_t>((status & 0xFF) << 8 | last));
}

void print_escape() { print_byte(kEscape); }
void print_carriage_return() { print_byte(kCarriageReturn); }
void print_line_feed() { print_byte(kLineFeed); }
void print_form_feed() { print_byte(kFormFeed); }
void print_condensed() { print_byte(kCondensed); }
void print_condensed_off() { print_byte(kCondensedOff); }

void print_reset() {
  print_escape();
  print_byte('@');
}

void set_up_laser_jet() {
  for (const char* text : kLaserJetSetUp) print_escape_text(text);
}

bool printer_is_laser_jet() { return printer_type_is("HPL"); }
bool printer_is_desk_jet() { return printer_type_is("HPD"); }

int16_t check_printer() {
  for (;;) {
    if (printer_ready(printer_status(0))) {
      if (printer_is_laser_jet()) print_escape_text(kLaserJetPageLength);
      return 0;
    }
    error_beep();
    auto* saved = static_cast<uint8_t*>(allocate(160, 0));
    save_screen_area(kMessageRow, 0, kMessageRow, 79, saved);
    show_message_line(kPrinterNotReadyMessage, settings.input_colours);
    uint16_t code = 0;
    for (;;) {
      if (read_key(&code) != 0) continue;
      if (code == 'Y' || code == 'y' || code == 'N' || code == 'n' || code == keys::esc) break;
    }
    restore_screen_area(kMessageRow, 0, kMessageRow, 79, saved);
    release_memory(saved, 0);
    if (code != 'Y' && code != 'y') return 1;
  }
}

void show_printing_notice(int16_t row, int16_t column, ColourPair colours) {
  const ColourPair blinking{static_cast<int16_t>(colours.foreground + 16), colours.background};
  write_text_at(row, column, blinking, kPrintingNotice);
}

int16_t start_report_printing(int16_t columns) {
  if (settings.printer_check != 0 && check_printer() == 1) return 1;
  print_reset();
  if (printer_is_laser_jet()) set_up_laser_jet();
  if (columns == kReportWideColumns) {
    if (!printer_is_laser_jet() && !printer_is_desk_jet()) {
      print_condensed();
    } else {
      print_escape_text(kLaserJetCondensed);
    }
  }
  return 0;
}

void finish_report_printing(int16_t columns) {
  if (printer_is_laser_jet()) print_escape_text("E");
  if (columns == kReportWideColumns) {
    if (printer_is_desk_jet()) {
      print_escape_text("E");
    } else if (!printer_is_laser_jet()) {
      print_condensed_off();
    }
  }
}

}  // namespace vrn
