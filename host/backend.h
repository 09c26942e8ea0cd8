// The back end of the host layer: where video memory is shown and where
// keys and time come from.  Two exist: headless (memory only, scripted
// keys, a clock the test sets) and terminal (termios and terminfo).  The BIOS services
// call these hooks; everything else in the host layer is shared.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/clock.h"
#include "host/virtual_pc.h"

namespace host {

struct Backend {
  // True for the headless back end: no real terminal, no real exec.
  bool headless;
  // Shows the changed cells; called before any key wait or poll.
  void (*flush)();
  // Fetches a key word from the device. wait: block until there is one.
  std::optional<KeyStroke> (*fetch_key)(bool wait);
  DateTime (*now)();
  void (*sound)(uint16_t frequency, bool on);
  // Printer port 0: one byte; returns the status byte.
  uint8_t (*print)(uint8_t character);
  uint8_t (*printer_status)();
  // Before exec / exit: hand the terminal back. after_failed_exec: take it again.
  void (*suspend)();
  void (*resume)();
  // Text to standard output (fd 1) or standard error (fd 2).  While the
  // terminal is taken, standard output is the console as on DOS: it goes
  // through teletype output into video memory.
  void (*write_out)(int fd, std::string_view text);
  // A program that waits by watching the clock lets the processor rest a
  // moment; reading the clock itself never waits.
  void (*idle)();
};

const Backend& backend();
void set_backend(const Backend& b);

// Work a program does between its key polls (file transfers, printed
// bytes), counted so that the terminal does not take the polls of a
// program at work (a report, a run over many files, each asking for Esc
// as it goes) for a loop that only waits by asking.
void note_work();
uint64_t work_done();

}  // namespace host
