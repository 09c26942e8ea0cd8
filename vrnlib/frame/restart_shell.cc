// restart_shell: the reply launch line, the program replacement and the
// FUNCTION ERROR box.
#include "vrnlib/frame/restart_shell.h"

#include <cstring>

#include "host/program.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/frame/launch_line.h"
#include "vrnlib/screen/fatal.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {

constexpr int kDosErrorNotFound = 2;
constexpr int kDosErrorNotExecutable = 8;
constexpr int kDosErrorNoMemory = 12;
constexpr int kDosErrorTooManyFiles = 24;

constexpr char kPressAnyKey[] = "Press any key to continue";

// Half the free cells, rounded down: the 25 characters of kPressAnyKey give (80 - 25) / 2 = 27. A
// text longer than 80 would give a negative column, so messages must fit the row.
int16_t centred_column(const char* text) {
  return static_cast<int16_t>((80 - static_cast<int>(std::strlen(text))) / 2);
}

// The box of rows 2 to 6, columns 5 to 75, with the message on row 4.
void show_function_error(const char* message) {
  const Settings& s = settings;
  open_window(5, 2, 75, 6, 4, s.dialog_frame_colours.foreground,
              s.dialog_frame_colours.background, s.dialog_frame_colours.foreground,
              " FUNCTION ERROR ");
  scroll_window(0, s.dialog_text_colours.foreground, s.dialog_text_colours.background, 3, 6, 5,
                74, 0);
  write_text_at(4, centred_column(message), s.dialog_text_colours, message);
  // Row 6 is the window's bottom frame line, so the prompt takes the frame's background under the
  // dialog's text colour.
  const ColourPair prompt{s.dialog_text_colours.foreground, s.dialog_frame_colours.background};
  write_text_at(6, centred_column(kPressAnyKey), prompt, kPressAnyKey);
}

}  // namespace

const char* function_error_message(int error_number) {
  switch (error_number) {
    case kDosErrorNotFound: return "Function not installed.";
    case kDosErrorTooManyFiles: return "Too many open files. Cannot load function.";
    case kDosErrorNotExecutable: return "Call QOR for assistance";
    default: return nullptr;
  }
}

int16_t build_reply_line(const char* command, char* out, int16_t out_size) {
  if (out == nullptr || out_size <= 0) return -1;
  // Emptied before the other checks, so the early failures below leave an empty string in the
  // buffer.
  out[0] = '\0';
  if (command == nullptr) return -1;
  char now[16] = {};
  // Exactly eight digits are needed, since six go into the text and the last two into the key;
  // zeros stand in when the clock gives anything else.
  if (clock_time_text(now, 5) != 0 || std::strlen(now) != 8) std::strcpy(now, "00000000");

  // Reply text: the command after "T ", a space, HHMMSS.
  const size_t command_length = std::strlen(command);
  const char* words = command + (command_length < 2 ? command_length : 2);
  char text[kMaxScrambleLength + 1] = {};
  const size_t words_length = std::strlen(words);
  // The 7 is the space plus six time digits; text has one more byte for the terminator.
  if (words_length + 7 > static_cast<size_t>(kMaxScrambleLength)) return -1;
  std::memcpy(text, words, words_length);
  text[words_length] = ' ';
  // For "T MENU" with now "09050742", text becomes "MENU 090507" and the key ends in "42".
  std::memcpy(text + words_length + 1, now, 6);

  char key[kLaunchKeyLength + 1] = {};
  std::memcpy(key, reply_key_prefix(), std::strlen(reply_key_prefix()));
  // strcat finds the end of the prefix because key starts zeroed; the prefix must leave room for
  // two digits.
  std::strcat(key, now + 6);

  char head[3] = {};
  std::memcpy(head, command, command_length < 2 ? command_length : 2);
  return encode_launch_line(head, text, key, out, out_size);
}

int16_t restart_shell(const char* program, const char* command) {
  char line[272];
  int error = -1;  // no line could be built: no message, only the key wait
  if (build_reply_line(command, line, sizeof line) >= 0) {
    error = host::replace_program(program == nullptr ? "" : program, line);
    // The headless back end records the replacement and comes back with 0.
    if (error == 0) return 0;
  }
  // Must come before the box: error 12 has no message in function_error_message and would
  // otherwise end in a bare key wait.
  if (error == kDosErrorNoMemory) fatal_memory_exit();
  if (const char* message = function_error_message(error)) show_function_error(message);
  uint16_t key = 0;
  // Waits even when no box was drawn, as for -1; which key was pressed does not matter.
  read_key(&key);
  return static_cast<int16_t>(error);
}

}  // namespace vrn
