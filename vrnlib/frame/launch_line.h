// The launch line exchanged between the package shell and the modules.
//
// A launch line (the DOS command tail, at most 127 characters) is:
//   leading spaces (skipped), the request letter ("T" asks for a function),
//   a space, then the body as two hexadecimal digits per byte (lower-case
//   when written, either case when read; a final unpaired digit is dropped).
// The body is the scrambled argument text, one space and a five-character
// launch key (the last five bytes of the body).  The argument text is words
// separated by single spaces: from the shell the function code first; from
// a module the code, "0" (not from VRNMOD9D) and the time stamp HHMMSS.
//
// The scramble shifts character i by the value (code - '0') of key
// character ((i + i / n) mod n), n the key length: key characters
// 0 1 2 3 4, then 1 2 3 4 0, then 2 3 4 0 1 and so on.
//
// Decoding never reads or writes outside its buffers whatever the line
// holds; a line whose body has no space or is too short to hold a space and
// a key decodes as no run request (argv[0] only).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vrn {

inline constexpr int kMaxCommandTail = 127;
inline constexpr int kLaunchKeyLength = 5;
inline constexpr int kReplyKeyPrefixLength = 3;
// The scramble works in a 128-byte buffer: a text must be shorter than this.
inline constexpr int kMaxScrambleLength = 125;

// scramble_launch_text directions: add unscrambles a received text,
// subtract scrambles a text to be sent.
inline constexpr int16_t kScrambleAdd = 1;
inline constexpr int16_t kScrambleSubtract = 0;

// The argument vector of a module's main routine.  argv[0] is the program's
// file name, argv[1] the request letter, argv[2] the function code text,
// then the further words.  Every string is a separate copy taken from the
// heap wrappers; there is no terminating null entry.
struct LaunchArgs {
  int16_t argc = 0;
  char** argv = nullptr;
};

// The launch line cut into its parts, before the argument vector is built.
struct DecodedLaunchLine {
  bool valid = false;  // body held a space followed by a text and a key
  // Request letter, space, unscrambled text; a C string.
  char line[kMaxCommandTail + 2] = {};
  char key[kLaunchKeyLength + 1] = {};
};

// Changes `length` characters of `text` in place by the key and ends the
// text after them.  Returns 0, or -1 (text unchanged) for an empty key, a
// negative length or one of kMaxScrambleLength + 1 or more.
int16_t scramble_launch_text(int16_t direction, char* text, const char* key, int16_t length);

// Decodes a command tail into its line and key (no heap use).
DecodedLaunchLine decode_launch_tail(std::string_view command_tail);

// The command tail of this process: argv[1..] joined by single spaces, cut
// at the DOS limit of 127 characters.
std::string command_tail_of(int argc, const char* const* argv);

// The program's file name: the part of the path after its last "\" or "/".
std::string_view program_file_name(std::string_view program_path);

// Start-up decode: builds the argument vector from the command tail and the
// program path, and keeps the first three key characters as the reply key
// prefix.  argv[0] is empty when DOS is older than version 3.
LaunchArgs decode_launch_line(std::string_view command_tail, std::string_view program_path);
// Gives back the strings and the vector and leaves `args` empty.
void free_launch_args(LaunchArgs* args);

// The module-wide reply key prefix kept by the last decode_launch_line.
const char* reply_key_prefix();
void set_reply_key_prefix(const char* prefix);

// Builds a launch line: the first two characters of `head` (normally "T "),
// then the scrambled text, a space and the key, as lower-case hexadecimal.
// `out` receives a C string of at most out_size - 1 characters.  Returns its
// length, or -1 (out empty) when the text cannot be scrambled or the line
// does not fit.
int16_t encode_launch_line(const char* head, const char* text, const char* key, char* out,
                           int16_t out_size);

}  // namespace vrn
