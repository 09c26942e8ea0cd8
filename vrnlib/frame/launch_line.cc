// The launch line: scramble, decode at start-up, encode for a reply.
#include "vrnlib/frame/launch_line.h"

#include <cstring>

#include "host/interrupt.h"
#include "vrnlib/diag/heap.h"

namespace vrn {

namespace {

// Turns a received launch line into an argument vector and builds such a line for a reply.
// Decoding reads the hexadecimal digits, splits the key off the end, adds the key's shifts to the
// text and cuts the result into heap words; encoding subtracts the shifts, appends the key and
// writes digits. A valid decode also stores the start of the key here, where reply_key_prefix
// finds it until the next valid decode or set_reply_key_prefix. The vector belongs to the caller,
// who gives it back through free_launch_args.
char g_reply_key_prefix[kReplyKeyPrefixLength + 1] = {};

// Value of one hexadecimal digit of either case; other characters count 0.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// DOS 21h/30h: the major version number.
int dos_major_version() {
  host::CpuRegisters regs;
  regs.ax = 0x3000;
  host::software_interrupt(0x21, regs);
  // DOS returns the major version in AL and the minor in AH.
  return host::low_byte(regs.ax);
}

// A heap copy of `length` bytes of `text`, terminated.
char* copy_word(const char* text, size_t length) {
  // The extra byte is for the terminator, as `text` need not have one at `length`. The caller owns
  // the copy.
  auto* word = static_cast<char*>(allocate(static_cast<uint16_t>(length + 1), 0));
  std::memcpy(word, text, length);
  word[length] = '\0';
  return word;
}

}  // namespace

int16_t scramble_launch_text(int16_t direction, char* text, const char* key, int16_t length) {
  if (text == nullptr || key == nullptr || length < 0 || length > kMaxScrambleLength) return -1;
  const size_t n = std::strlen(key);
  if (n == 0) return -1;
  unsigned char work[128] = {};
  for (int i = 0; i < length; ++i) {
    // Each pass through the key starts one character later. With n = 3, positions 0 to 5 use key
    // characters 0, 1, 2, 1, 2, 0.
    const size_t k = (static_cast<size_t>(i) + static_cast<size_t>(i) / n) % n;
    const int shift = static_cast<unsigned char>(key[k]) - '0';
    const int c = static_cast<unsigned char>(text[i]);
    const int moved = direction == kScrambleAdd ? c + shift : c - shift;
    // Keeping the low eight bits makes both directions undo each other: with shift 3, 254 becomes
    // 1 when added, and 1 becomes 254 again when subtracted.
    work[i] = static_cast<unsigned char>(static_cast<unsigned>(moved) & 0xFFu);
  }
  std::memcpy(text, work, static_cast<size_t>(length));
  // Writes one byte past `length`, so the buffer must hold length + 1.
  text[length] = '\0';
  return 0;
}

DecodedLaunchLine decode_launch_tail(std::string_view tail) {
  DecodedLaunchLine out;
  if (tail.size() > static_cast<size_t>(kMaxCommandTail)) tail = tail.substr(0, kMaxCommandTail);
  size_t pos = 0;
  while (pos < tail.size() && tail[pos] == ' ') ++pos;
  // Counts the two plain characters as well, which is why the loop below starts at 2. Ten
  // characters are two plain ones and eight digits, so i runs from 2 to 5 and gives four bytes; an
  // odd last digit is dropped.
  const size_t count = tail.size() - pos;

  // Request letter and the character after it travel as they are.
  size_t used = 0;
  for (; used < 2 && pos < tail.size(); ++used) out.line[used] = tail[pos++];
  // Then one byte per two hexadecimal digits: bytes 2 .. count / 2.
  for (size_t i = 2; i <= count / 2 && pos + 1 < tail.size(); ++i) {
    const int value = hex_digit_value(tail[pos]) * 16 + hex_digit_value(tail[pos + 1]);
    out.line[used++] = static_cast<char>(value);
    pos += 2;
  }
  out.line[used] = '\0';

  // The body is read as a C string: a decoded NUL ends it.
  const size_t length = std::strlen(out.line);
  const char* space = static_cast<const char*>(std::memchr(out.line, ' ', length));
  if (space == nullptr) return out;
  const size_t text_start = static_cast<size_t>(space - out.line) + 1;
  const size_t text_length = length - text_start;
  // There must be room for the key and the one byte before it; otherwise `valid` is not set.
  if (text_length < static_cast<size_t>(kLaunchKeyLength) + 1) return out;

  // The key is saved before the line is cut, and the cut also drops the byte in front of the key.
  std::memcpy(out.key, out.line + length - kLaunchKeyLength, kLaunchKeyLength);
  out.key[kLaunchKeyLength] = '\0';
  const size_t cut_length = text_length - (kLaunchKeyLength + 1);
  out.line[text_start + cut_length] = '\0';
  // The key holds no NUL (the body is a C string), so it is never empty.
  scramble_launch_text(kScrambleAdd, out.line + text_start, out.key,
                       static_cast<int16_t>(cut_length));
  out.valid = true;
  return out;
}

std::string command_tail_of(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
    // Ends the joining early; the exact cut follows after the loop.
    if (tail.size() >= static_cast<size_t>(kMaxCommandTail)) break;
  }
  if (tail.size() > static_cast<size_t>(kMaxCommandTail)) tail.resize(kMaxCommandTail);
  return tail;
}

std::string_view program_file_name(std::string_view path) {
  // Without a separator the whole path is the name; "C:\APP\RUN.EXE" gives "RUN.EXE".
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

LaunchArgs decode_launch_line(std::string_view command_tail, std::string_view program_path) {
  // DOS supplies the program's path only from version 3 on; below that argv[0] becomes an empty
  // string.
  const std::string_view name =
      dos_major_version() >= 3 ? program_file_name(program_path) : std::string_view();
  const DecodedLaunchLine decoded = decode_launch_tail(command_tail);

  LaunchArgs args;
  int16_t words = 0;
  const size_t length = decoded.valid ? std::strlen(decoded.line) : 0;
  if (decoded.valid) {
    std::memcpy(g_reply_key_prefix, decoded.key, kReplyKeyPrefixLength);
    g_reply_key_prefix[kReplyKeyPrefixLength] = '\0';
    words = 1;
    // One word more than there are blanks, so two blanks side by side give an empty word between
    // them. An invalid line leaves `words` at 0 and argc at 1.
    for (size_t i = 0; i < length; ++i) words += decoded.line[i] == ' ' ? 1 : 0;
  }
  args.argc = static_cast<int16_t>(1 + words);
  // Holds exactly argc pointers with no null pointer after them, so users must go by argc.
  args.argv = static_cast<char**>(allocate_cleared(static_cast<uint16_t>(args.argc),
                                                   sizeof(char*), 0));
  args.argv[0] = copy_word(name.data(), name.size());
  size_t start = 0;
  for (int16_t w = 1; w <= words; ++w) {
    const char* space =
        static_cast<const char*>(std::memchr(decoded.line + start, ' ', length - start));
    const size_t end = space == nullptr ? length : static_cast<size_t>(space - decoded.line);
    args.argv[w] = copy_word(decoded.line + start, end - start);
    // After the last word this lies beyond `length`, where length - start would wrap around; the
    // loop ends first because the word count matches the blanks.
    start = end + 1;
  }
  return args;
}

void free_launch_args(LaunchArgs* args) {
  if (args == nullptr || args->argv == nullptr) return;
  // The words go before the array that holds their pointers. The null pointer set afterwards makes
  // a second call return at once.
  for (int16_t i = 0; i < args->argc; ++i) release_memory(args->argv[i], 0);
  release_memory(args->argv, 0);
  args->argv = nullptr;
  args->argc = 0;
}

const char* reply_key_prefix() { return g_reply_key_prefix; }

void set_reply_key_prefix(const char* prefix) {
  // Clearing everything first keeps the last byte NUL, as strncpy adds no terminator when the
  // prefix fills its length. A null prefix just clears.
  std::memset(g_reply_key_prefix, 0, sizeof g_reply_key_prefix);
  if (prefix != nullptr) std::strncpy(g_reply_key_prefix, prefix, kReplyKeyPrefixLength);
}

int16_t encode_launch_line(const char* head, const char* text, const char* key, char* out,
                           int16_t out_size) {
  if (out == nullptr || out_size <= 0) return -1;
  // From here on a refusal leaves an empty string in `out`.
  out[0] = '\0';
  if (head == nullptr || text == nullptr || key == nullptr) return -1;
  const size_t text_length = std::strlen(text);
  const size_t key_length = std::strlen(key);
  if (text_length > static_cast<size_t>(kMaxScrambleLength) || key_length == 0) return -1;
  char body[2 * (kMaxScrambleLength + 1) + 8] = {};
  if (text_length + 1 + key_length >= sizeof body) return -1;
  std::memcpy(body, text, text_length);
  // Has to come before the blank is stored: scrambling ends by writing a NUL at text_length,
  // exactly where the blank goes.
  scramble_launch_text(kScrambleSubtract, body, key, static_cast<int16_t>(text_length));
  body[text_length] = ' ';
  // The key itself is not shifted, since decode_launch_tail must read it from the last
  // kLaunchKeyLength bytes before it can restore the text.
  std::memcpy(body + text_length + 1, key, key_length);
  const size_t body_length = text_length + 1 + key_length;

  const size_t head_length = strnlen(head, 2);
  const size_t total = head_length + 2 * body_length;
  // A head of 2, a text of 5 and a key of 4 make a body of 10 and a total of 22, so out_size must
  // be at least 23.
  if (total + 1 > static_cast<size_t>(out_size)) return -1;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::memcpy(out, head, head_length);
  size_t o = head_length;
  for (size_t i = 0; i < body_length; ++i) {
    // Unsigned, because a negative char would index outside the digit table.
    const auto b = static_cast<unsigned char>(body[i]);
    out[o++] = kDigits[b >> 4];
    out[o++] = kDigits[b & 0x0F];
  }
  out[o] = '\0';
  return static_cast<int16_t>(o);
}

}  // namespace vrn
