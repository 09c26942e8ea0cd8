// The headless back end: video memory only, a scripted key queue, recorded
// beeps and printer bytes, a clock the test sets.  Unit tests start it with
// start_headless(); the same library code then runs without a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"
#include "host/virtual_pc.h"

namespace host {

// Resets the virtual PC, the faults and the recordings, and selects the
// headless back end.  The clock starts at 1993-07-02 12:00:00.00.
void start_headless();

// --- keys ---
// Raw BIOS key word (scan << 8 | character).
void push_key_word(uint16_t word);
// An ordinary character key (scan code 0).
void push_char(uint8_t character);
void push_text(std::string_view text);
// Character keys the type-ahead flush leaves in the buffer, as pasted text
// (or keys typed during a program hand-over) arrive.
void push_kept_text(std::string_view text);
// An extended key: character 0, scan code as given (59 = F1, 72 = Up ...).
void push_extended(uint8_t scan);
// The keys pushed after a pause are typed only once the program waits for
// a key: until then no key is waiting, so a flush of the keyboard buffer
// does not take them.
void push_pause();
// Called each time the program waits for a key with the BIOS buffer empty
// (before the key is taken),
// so a test can look at the screen as the user sees it; start_headless
// clears it.
void set_key_wait_hook(std::function<void()> hook);
size_t keys_left();
// Reads of an empty queue return Esc; after this many the process ends
// with a message, so a test never hangs on a loop that ignores Esc.
inline constexpr int kExhaustedReadLimit = 2000;
int exhausted_reads();

// --- clock ---
void set_clock(const DateTime& when);
// Hundredths of a second the clock moves on at each read (default 1).
void set_clock_step(uint32_t hundredths);

// --- recordings ---
const std::vector<SoundEvent>& sounds();
// Number of recorded sounds at the given frequency.
int beep_count(uint16_t frequency = 500);
void clear_sounds();
const std::vector<uint8_t>& printed_bytes();
void set_printer_status(uint8_t status);
struct ExecRecord {
  std::string program;
  std::string launch_line;
};
const std::vector<ExecRecord>& exec_calls();
// Result of replace_program on the headless back end: 0 pretends success
// (the call still returns; tests look at exec_calls), else an error number.
void set_exec_result(int error_number);
std::string stdout_text();
std::string stderr_text();

// --- screen reading for tests ---
// The 80 characters of a row of the active page (NUL shown as blank).
std::string screen_row(int row);
// The whole screen as 25 lines joined with '\n'.
std::string screen_text();
uint8_t cell_char(int row, int column);
uint8_t cell_attr(int row, int column);

}  // namespace host
