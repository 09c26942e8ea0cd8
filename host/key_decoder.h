// The key decoder: bytes from a terminal in, BIOS key words out
// (scan code << 8 | character), exactly the words a PC keyboard gives, so
// that the library's read_key sees the PC key table.
//
// It is pure: bytes are fed with the time they arrived (milliseconds on any
// steady clock), and a caller that has waited without a byte asks it to
// expire an unfinished sequence.  A lone Esc is only known to be Esc when
// no byte follows within kEscapeTimeoutMs.
//
// Decoding, in order: the sequences added at run time (the terminfo keys of
// the running terminal), a constant table of sequences that do not follow
// the usual syntax (linux console F1-F5), then the general syntax of
// CSI (ESC [ parameters final) and SS3 (ESC O final) sequences with xterm
// modifier parameters (ESC [1;5D), rxvt's ^ $ @ finals, CSI u and xterm's
// ESC [27;m;c~ forms.  Esc-prefixed keys are the Alt forms.
//
// Mapping to the PC keys:
//   the terminal's erase byte (VERASE, usually DEL 0x7F) -> Backspace 0x0E08;
//   the other of BS 0x08 / DEL 0x7F (Ctrl-H)              -> Ctrl-Backspace 0x0E7F;
//   Alt-Backspace (ESC DEL, ESC BS)                       -> Ctrl-Backspace 0x0E7F;
//   CR -> Enter 0x1C0D; LF (Ctrl-J) and Alt-Enter -> Ctrl-Enter 0x1C0A;
//   Ctrl-C -> 0x2E03; other control bytes -> their PC words (Ctrl-D 0x2004 ...);
//   printable ASCII -> the character with its US-layout scan code;
//   UTF-8 characters of code page 437's upper half -> the CP437 byte, scan 0;
//   cursor keys, Ins, Del, F1-F12 -> scan codes 0x47-0x53, 0x3B-0x44, 0x85-0x86;
//   Ctrl (or Alt) + Left, Right, End, PgDn, Home, PgUp -> 0x73, 0x74, 0x75,
//   0x76, 0x77, 0x84 (Ctrl-Up/Down/Ins/Del -> 0x8D, 0x91, 0x92, 0x93);
//   Alternatives for terminals that cannot send a key:
//     Alt-b / Alt-f -> Ctrl-Left / Ctrl-Right, Alt-< / Alt-> -> Ctrl-Home /
//     Ctrl-End, Esc-prefixed cursor keys -> their Ctrl forms, Alt-h, Alt-? and
//     Alt-1 -> F1, Alt-3 -> F3, Alt-i -> Ins.
// Anything else (unknown sequences, other Alt keys, mouse or focus reports)
// is dropped whole, never delivered as stray characters.
//
// Pasted text.  A terminal in bracketed paste mode sends pasted text between
// ESC [200~ and ESC [201~.  The bytes in between are text, never keys: they
// become character keys flagged as pasted, whatever escape or control bytes
// they hold.  A line end (CR, LF or CR LF) becomes one Enter, so a pasted
// row of values moves from field to field as typed ones do; Tab stays Tab
// (cells copied from a table are Tab-separated); every other control byte,
// Esc included, is dropped, so a paste can never leave a form or give a
// command.  A paste whose end marker never comes ends when no byte arrived
// for kPasteTimeoutMs; the keys after it are typed ones again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr uint64_t kEscapeTimeoutMs = 40;
// An unfinished sequence longer than this is dropped.
inline constexpr size_t kMaxSequenceBytes = 32;
// A paste without its end marker ends after this long without a byte.
inline constexpr uint64_t kPasteTimeoutMs = 1000;

struct AddedSequence {
  std::string bytes;
  uint16_t word;
};

struct KeyDecoder {
  uint8_t erase_byte = 0x7F;
  std::string pending;          // bytes of a key not finished yet
  uint64_t last_byte_ms = 0;    // arrival of the newest byte
  std::vector<AddedSequence> added;  // the running terminal's own key strings
  bool in_paste = false;        // between the start and end markers of a paste
  bool paste_after_cr = false;  // the last pasted byte was CR: an LF after it is the same line end
};

// One decoded key and whether it came from pasted text.
struct DecodedKey {
  uint16_t word = 0;
  bool pasted = false;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// A decoder for a terminal whose erase key sends erase_byte (0x7F or 0x08).
KeyDecoder make_key_decoder(uint8_t erase_byte);

// Teaches the decoder one escape sequence of the running terminal (from its
// terminfo entry).  Sequences that do not start with ESC, or are shorter
// than 2 or longer than kMaxSequenceBytes bytes, are ignored.
void add_key_sequence(KeyDecoder* decoder, std::string_view bytes, uint16_t word);

// Feeds one byte that arrived at now_ms; appends finished key words to keys.
void feed_key_byte(KeyDecoder* decoder, uint8_t byte, uint64_t now_ms, std::vector<uint16_t>* keys);
void feed_key_bytes(KeyDecoder* decoder, std::string_view bytes, uint64_t now_ms,
                    std::vector<uint16_t>* keys);
// The same with the pasted flag of every key.
void feed_key_byte(KeyDecoder* decoder, uint8_t byte, uint64_t now_ms, std::vector<DecodedKey>* keys);
void feed_key_bytes(KeyDecoder* decoder, std::string_view bytes, uint64_t now_ms,
                    std::vector<DecodedKey>* keys);

// Finishes an unfinished sequence when no byte followed it for the Esc
// timeout (a lone ESC becomes Esc 0x011B; other fragments are dropped; in
// a paste the ESC is dropped and the bytes after it are text), and ends a
// paste that had no byte for the paste timeout.
void expire_key_bytes(KeyDecoder* decoder, uint64_t now_ms, std::vector<uint16_t>* keys);
void expire_key_bytes(KeyDecoder* decoder, uint64_t now_ms, std::vector<DecodedKey>* keys);

// Milliseconds from now_ms until expire_key_bytes has something to do;
// -1 when no sequence is pending and no paste is open.
int64_t key_decoder_wait_ms(const KeyDecoder& decoder, uint64_t now_ms);

// PC key words used by the decoder and its callers.
namespace key_words {
inline constexpr uint16_t esc = 0x011B, backspace = 0x0E08, ctrl_backspace = 0x0E7F,
                          enter = 0x1C0D, ctrl_enter = 0x1C0A, tab = 0x0F09, shift_tab = 0x0F00,
                          ctrl_c = 0x2E03, f1 = 0x3B00, f3 = 0x3D00, home = 0x4700, up = 0x4800,
                          page_up = 0x4900, left = 0x4B00, right = 0x4D00, end = 0x4F00,
                          down = 0x5000, page_down = 0x5100, ins = 0x5200, del = 0x5300,
                          ctrl_left = 0x7300, ctrl_right = 0x7400, ctrl_end = 0x7500,
                          ctrl_page_down = 0x7600, ctrl_home = 0x7700, ctrl_page_up = 0x8400;
}  // namespace key_words

}  // namespace host
