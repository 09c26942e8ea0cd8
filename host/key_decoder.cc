// The key decoder: constant tables of PC key words, the general CSI / SS3
// syntax with xterm modifier parameters, Alt forms, UTF-8 input, and the
// Esc timeout.  No clock, no I/O: bytes and times come from the caller.
#include "host/key_decoder.h"

#include "host/cp437.h"

namespace host {

namespace {

constexpr uint8_t kEsc = 0x1B;

// US-layout scan codes of the printable ASCII characters 0x20-0x7E.
constexpr uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// The keys without a character, and their PC scan codes plain, with
// Shift, with Ctrl, with Alt.  Shifted cursor keys give the plain codes,
// as they do on a PC with Num Lock off.  Alt on a cursor key is taken as
// Ctrl: many terminals keep Ctrl-cursor keys for themselves but pass Alt.
enum Named : uint8_t {
  kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kNamedCount
};

struct NamedScans {
  uint8_t plain, shift, ctrl, alt;
};

constexpr NamedScans kNamedScans[kNamedCount] = {
    {0x47, 0x47, 0x77, 0x77}, {0x48, 0x48, 0x8D, 0x8D}, {0x49, 0x49, 0x84, 0x84},
    {0x4B, 0x4B, 0x73, 0x73}, {0x4D, 0x4D, 0x74, 0x74}, {0x4F, 0x4F, 0x75, 0x75},
    {0x50, 0x50, 0x91, 0x91}, {0x51, 0x51, 0x76, 0x76}, {0x52, 0x52, 0x92, 0x92},
    {0x53, 0x53, 0x93, 0x93},
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
};

// Modifier bits as xterm's parameter (value - 1) carries them.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

uint16_t named_word(int key, int modifiers) {
  if (key < 0 || key >= kNamedCount) return 0;
  const NamedScans& s = kNamedScans[key];
  uint8_t scan = s.plain;
  if (modifiers & kCtrl)
    scan = s.ctrl;
  else if (modifiers & (kAlt | kMeta))
    scan = s.alt;
  else if (modifiers & kShift)
    scan = s.shift;
  return static_cast<uint16_t>(scan << 8);
}

// Sequences outside the general syntax: the linux console's F1-F5.
struct FixedSequence {
  std::string_view bytes;
  uint16_t word;
};
constexpr FixedSequence kFixedSequences[] = {
    {"\x1b[[A", 0x3B00}, {"\x1b[[B", 0x3C00}, {"\x1b[[C", 0x3D00},
    {"\x1b[[D", 0x3E00}, {"\x1b[[E", 0x3F00},
};

// Number in ESC [ n ~ -> key (xterm, VT220, rxvt, linux console, screen).
int tilde_key(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 11: return kF1;
    case 12: return kF2;
    case 13: return kF3;
    case 14: return kF4;
    case 15: return kF5;
    case 17: return kF6;
    case 18: return kF7;
    case 19: return kF8;
    case 20: return kF9;
    case 21: return kF10;
    case 23: return kF11;
    case 24: return kF12;
    default: return -1;
  }
}

// Final letter of ESC [ ... X or ESC O X -> key.
int letter_key(uint8_t final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    default: return -1;
  }
}

// The word of one byte typed without Esc in front.
uint16_t single_byte_word(uint8_t b, uint8_t erase) {
  if (b == erase) return key_words::backspace;
  if (b == 0x08 || b == 0x7F) return key_words::ctrl_backspace;  // the one that is not erase
  switch (b) {
    case 0x00: return 0x0300;  // Ctrl-@, as the PC gives Ctrl-2
    case 0x09: return key_words::tab;
    case 0x0A: return key_words::ctrl_enter;
    case 0x0D: return key_words::enter;
    case 0x1B: return key_words::esc;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    default: break;
  }
  if (b >= 0x01 && b <= 0x1A) {
    // Ctrl-letter: the letter's scan code with the control character.
    return static_cast<uint16_t>(kPrintableScan['a' + b - 1 - 0x20] << 8 | b);
  }
  if (b >= 0x20 && b <= 0x7E) return static_cast<uint16_t>(kPrintableScan[b - 0x20] << 8 | b);
  return 0;
}

// A key with modifiers given by a character code (CSI u, modifyOtherKeys).
uint16_t coded_key_word(int code, int modifiers, uint8_t erase) {
  bool ctrl = modifiers & kCtrl;
  bool alt = modifiers & (kAlt | kMeta);
  switch (code) {
    case 13: return (ctrl || alt) ? key_words::ctrl_enter : key_words::enter;
    case 8:
    case 127: return (ctrl || alt) ? key_words::ctrl_backspace : key_words::backspace;
    case 27: return key_words::esc;
    case 9: return (modifiers & kShift) ? key_words::shift_tab : key_words::tab;
    default: break;
  }
  if (code < 0x20 || code > 0x7E || alt) return 0;
  if (ctrl) {
    int c = code | 0x20;
    if (c >= 'a' && c <= 'z') return single_byte_word(static_cast<uint8_t>(c - 'a' + 1), erase);
    return 0;
  }
  return single_byte_word(static_cast<uint8_t>(code), erase);
}

// Alt (Esc-prefixed) single keys: the alternatives for keys some terminals cannot send.
uint16_t alt_byte_word(uint8_t b) {
  switch (b) {
    case 'b': return key_words::ctrl_left;
    case 'f': return key_words::ctrl_right;
    case '<': return key_words::ctrl_home;
    case '>': return key_words::ctrl_end;
    case 'h': case '?': case '1': return key_words::f1;
    case '3': return key_words::f3;
    case 'i': return key_words::ins;
    case 0x7F: case 0x08: return key_words::ctrl_backspace;
    case 0x0D: case 0x0A: return key_words::ctrl_enter;
    default: return 0;
  }
}

// The cursor-key words that an Esc prefix turns into their Ctrl forms.
uint16_t alt_of_word(uint16_t word) {
  switch (word) {
    case key_words::left: return key_words::ctrl_left;
    case key_words::right: return key_words::ctrl_right;
    case key_words::home: return key_words::ctrl_home;
    case key_words::end: return key_words::ctrl_end;
    case key_words::page_up: return key_words::ctrl_page_up;
    case key_words::page_down: return key_words::ctrl_page_down;
    case key_words::up: return 0x8D00;
    case key_words::down: return 0x9100;
    case key_words::ins: return 0x9200;
    case key_words::del: return 0x9300;
    default: return word;
  }
}

// Result of looking at the pending bytes that begin with ESC.
struct Match {
  enum Kind { kNeedMore, kComplete } kind;
  size_t length;  // bytes used (kComplete)
  uint16_t word;  // 0: a sequence to drop
};

constexpr Match need_more() { return Match{Match::kNeedMore, 0, 0}; }
constexpr Match complete(size_t length, uint16_t word) { return Match{Match::kComplete, length, word}; }

// Parameters of a CSI / SS3 sequence: up to 4 numbers, missing ones 0.
struct Parameters {
  int value[4] = {0, 0, 0, 0};
  int count = 0;
  bool private_marker = false;  // '<', '=', '>', '?' in front: not a key
};

Parameters parse_parameters(std::string_view p) {
  Parameters r;
  if (p.empty()) return r;
  if (p[0] >= 0x3C && p[0] <= 0x3F) r.private_marker = true;
  r.count = 1;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      int& v = r.value[r.count - 1];
      if (v < 100000) v = v * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      if (r.count < 4) ++r.count;
    }
  }
  return r;
}

// Modifier bits from an xterm modifier parameter (1 or 0 = none).
int modifier_bits(int parameter) { return parameter > 1 ? (parameter - 1) & 0x0F : 0; }

// The word of a finished CSI sequence: parameters, final byte.
uint16_t csi_word(std::string_view params, uint8_t final, uint8_t erase) {
  Parameters p = parse_parameters(params);
  if (p.private_marker) return 0;
  switch (final) {
    case '~':
      if (p.value[0] == 27 && p.count >= 3)  // xterm modifyOtherKeys: 27;mod;code~
        return coded_key_word(p.value[2], modifier_bits(p.value[1]), erase);
      return named_word(tilde_key(p.value[0]), modifier_bits(p.value[1]));
    case '^':  // rxvt: Ctrl
      return named_word(tilde_key(p.value[0]), kCtrl);
    case '@':  // rxvt: Ctrl-Shift
      return named_word(tilde_key(p.value[0]), kCtrl);
    case '$':  // rxvt: Shift
      return named_word(tilde_key(p.value[0]), kShift);
    case 'u':
      return coded_key_word(p.value[0], modifier_bits(p.value[1]), erase);
    case 'Z':
      return key_words::shift_tab;
    default:
      break;
  }
  int key = letter_key(final);
  if (key < 0) return 0;
  // ESC [1;5D (xterm) and ESC [5D (older terminals) both carry the modifier.
  int modifier = p.count >= 2 ? p.value[1] : p.value[0];
  return named_word(key, modifier_bits(modifier));
}

// The word of a finished SS3 sequence.
uint16_t ss3_word(std::string_view params, uint8_t final) {
  Parameters p = parse_parameters(params);
  int modifiers = modifier_bits(p.count >= 2 ? p.value[1] : p.value[0]);
  switch (final) {
    // rxvt: Ctrl with lower-case arrow letters.
    case 'a': return named_word(kUp, kCtrl);
    case 'b': return named_word(kDown, kCtrl);
    case 'c': return named_word(kRight, kCtrl);
    case 'd': return named_word(kLeft, kCtrl);
    // The keypad in application mode.
    case 'M': return key_words::enter;
    case 'j': return single_byte_word('*', 0x7F);
    case 'k': return single_byte_word('+', 0x7F);
    case 'm': return single_byte_word('-', 0x7F);
    case 'n': return single_byte_word('.', 0x7F);
    case 'o': return single_byte_word('/', 0x7F);
    default: break;
  }
  if (final >= 'p' && final <= 'y') return single_byte_word(static_cast<uint8_t>('0' + final - 'p'), 0x7F);
  return named_word(letter_key(final), modifiers);
}

bool is_final_byte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || b == '$'; }

// Structure of CSI (ESC [) and SS3 (ESC O) sequences: parameter bytes,
// then one final byte.  A byte that cannot belong to the sequence ends it
// (dropped) and is decoded on its own.
Match match_control_sequence(std::string_view s, uint8_t erase) {
  const bool csi = s[1] == '[';
  size_t i = 2;
  while (i < s.size()) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (is_final_byte(b)) {
      std::string_view params = s.substr(2, i - 2);
      uint16_t w = csi ? csi_word(params, b, erase) : ss3_word(params, b);
      return complete(i + 1, w);
    }
    if (b < 0x20 || b > 0x7E) return complete(i, 0);
    ++i;
  }
  return need_more();
}

Match match_escape(const KeyDecoder& d, std::string_view s);

// ESC ESC ...: an Esc-prefixed key (Alt in terminals that send Alt that
// way), or two Esc presses.
Match match_double_escape(const KeyDecoder& d, std::string_view s) {
  if (s.size() < 3) return need_more();
  if (s[2] != '[' && s[2] != 'O') return complete(1, key_words::esc);
  Match inner = match_escape(d, s.substr(1));
  if (inner.kind == Match::kNeedMore) return inner;
  return complete(inner.length + 1, inner.word ? alt_of_word(inner.word) : 0);
}

// Looks at pending bytes that begin with ESC.
Match match_escape(const KeyDecoder& d, std::string_view s) {
  bool prefix = false;
  for (const AddedSequence& a : d.added) {
    if (a.bytes == s) return complete(s.size(), a.word);
    if (a.bytes.size() > s.size() && a.bytes.compare(0, s.size(), s) == 0) prefix = true;
  }
  for (const FixedSequence& f : kFixedSequences) {
    if (f.bytes == s) return complete(s.size(), f.word);
    if (f.bytes.size() > s.size() && f.bytes.substr(0, s.size()) == s) prefix = true;
  }
  if (prefix) return need_more();
  if (s.size() < 2) return need_more();
  uint8_t second = static_cast<uint8_t>(s[1]);
  if (second == '[' || second == 'O') return match_control_sequence(s, d.erase_byte);
  if (second == kEsc) return match_double_escape(d, s);
  return complete(2, alt_byte_word(second));
}

size_t utf8_length(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;  // a continuation byte or an invalid lead
}

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

void emit(std::vector<DecodedKey>* keys, uint16_t word, bool pasted) {
  if (word) keys->push_back(DecodedKey{word, pasted});
}

// Takes one UTF-8 character off the front of the pending bytes (lead byte
// 0x80 or above).  False when the rest of the character is still coming.
bool take_utf8(KeyDecoder* d, bool final, bool pasted, std::vector<DecodedKey>* keys) {
  std::string& p = d->pending;
  uint8_t b0 = static_cast<uint8_t>(p[0]);
  size_t n = utf8_length(b0);
  if (n == 0) {
    p.erase(0, 1);
    return true;
  }
  size_t have = 1;
  while (have < n && have < p.size() && (static_cast<uint8_t>(p[have]) & 0xC0) == 0x80) ++have;
  if (have < n && have == p.size() && !final) return false;  // rest still coming
  if (have < n) {
    p.erase(0, have);  // broken character
    return true;
  }
  char32_t c = b0 & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(p[k]) & 0x3F);
  int cp = unicode_to_cp437(c);
  if (cp >= 0x80) emit(keys, static_cast<uint16_t>(cp), pasted);
  else if (cp >= 0x20) emit(keys, single_byte_word(static_cast<uint8_t>(cp), d->erase_byte), pasted);
  p.erase(0, n);
  return true;
}

// Takes one byte or character of pasted text, or the end marker, off the
// front of the pending bytes.  False when more bytes must come first.
bool take_pasted(KeyDecoder* d, bool final, std::vector<DecodedKey>* keys) {
  std::string& p = d->pending;
  uint8_t b0 = static_cast<uint8_t>(p[0]);
  if (b0 >= 0x80) {
    d->paste_after_cr = false;
    return take_utf8(d, final, true, keys);
  }
  if (b0 == kEsc) {
    if (p.compare(0, kPasteEnd.size(), kPasteEnd) == 0) {
      p.erase(0, kPasteEnd.size());
      d->in_paste = false;
      d->paste_after_cr = false;
      return true;
    }
    if (p.size() < kPasteEnd.size() && kPasteEnd.substr(0, p.size()) == p && !final) return false;
    p.erase(0, 1);  // an Esc in pasted text: dropped, what follows is text
    return true;
  }
  p.erase(0, 1);
  bool after_cr = d->paste_after_cr;
  d->paste_after_cr = b0 == 0x0D;
  if (b0 == 0x0D || (b0 == 0x0A && !after_cr)) {
    emit(keys, key_words::enter, true);
  } else if (b0 == 0x09) {
    emit(keys, key_words::tab, true);
  } else if (b0 >= 0x20 && b0 <= 0x7E) {
    emit(keys, single_byte_word(b0, d->erase_byte), true);
  }
  return true;
}

// Takes finished keys off the front of the pending bytes.  final: no more
// bytes will follow this fragment (the Esc timeout passed).
void take_keys(KeyDecoder* d, bool final, std::vector<DecodedKey>* keys) {
  std::string& p = d->pending;
  // Each pass removes at least one byte or stops.
  while (!p.empty()) {
    if (d->in_paste) {
      if (!take_pasted(d, final, keys)) return;
      continue;
    }
    uint8_t b0 = static_cast<uint8_t>(p[0]);
    if (b0 != kEsc && b0 < 0x80) {
      emit(keys, single_byte_word(b0, d->erase_byte), false);
      p.erase(0, 1);
      continue;
    }
    if (b0 >= 0x80) {
      if (!take_utf8(d, final, false, keys)) return;
      continue;
    }
    Match m = match_escape(*d, p);
    if (m.kind == Match::kComplete) {
      if (p.compare(0, m.length, kPasteStart) == 0) {
        d->in_paste = true;
        d->paste_after_cr = false;
      }
      emit(keys, m.word, false);
      p.erase(0, m.length);
      continue;
    }
    if (p.size() > kMaxSequenceBytes) {
      p.clear();
      return;
    }
    if (!final) return;
    // The timeout passed on an unfinished sequence.
    if (p.size() == 1 || static_cast<uint8_t>(p[1]) == kEsc) {
      emit(keys, key_words::esc, false);
      p.erase(0, 1);
      continue;
    }
    p.clear();
  }
}

void words_of(const std::vector<DecodedKey>& decoded, std::vector<uint16_t>* keys) {
  for (const DecodedKey& k : decoded) keys->push_back(k.word);
}

}  // namespace

KeyDecoder make_key_decoder(uint8_t erase_byte) {
  KeyDecoder d;
  d.erase_byte = (erase_byte == 0x08) ? 0x08 : 0x7F;
  return d;
}

void add_key_sequence(KeyDecoder* decoder, std::string_view bytes, uint16_t word) {
  if (bytes.size() < 2 || bytes.size() > kMaxSequenceBytes) return;
  if (static_cast<uint8_t>(bytes[0]) != kEsc) return;
  for (AddedSequence& a : decoder->added) {
    if (a.bytes == bytes) return;  // the first name given for a string wins
  }
  decoder->added.push_back(AddedSequence{std::string(bytes), word});
}

void expire_key_bytes(KeyDecoder* decoder, uint64_t now_ms, std::vector<DecodedKey>* keys) {
  if (!decoder->pending.empty() && now_ms >= decoder->last_byte_ms + kEscapeTimeoutMs) {
    take_keys(decoder, true, keys);
  }
  if (decoder->in_paste && decoder->pending.empty() && now_ms >= decoder->last_byte_ms + kPasteTimeoutMs) {
    decoder->in_paste = false;
    decoder->paste_after_cr = false;
  }
}

void feed_key_byte(KeyDecoder* decoder, uint8_t byte, uint64_t now_ms, std::vector<DecodedKey>* keys) {
  // A fragment left over from long ago is finished before the new byte starts anything.
  expire_key_bytes(decoder, now_ms, keys);
  decoder->pending.push_back(static_cast<char>(byte));
  decoder->last_byte_ms = now_ms;
  take_keys(decoder, false, keys);
}

void feed_key_bytes(KeyDecoder* decoder, std::string_view bytes, uint64_t now_ms,
                    std::vector<DecodedKey>* keys) {
  for (char c : bytes) feed_key_byte(decoder, static_cast<uint8_t>(c), now_ms, keys);
}

void expire_key_bytes(KeyDecoder* decoder, uint64_t now_ms, std::vector<uint16_t>* keys) {
  std::vector<DecodedKey> decoded;
  expire_key_bytes(decoder, now_ms, &decoded);
  words_of(decoded, keys);
}

void feed_key_byte(KeyDecoder* decoder, uint8_t byte, uint64_t now_ms, std::vector<uint16_t>* keys) {
  std::vector<DecodedKey> decoded;
  feed_key_byte(decoder, byte, now_ms, &decoded);
  words_of(decoded, keys);
}

void feed_key_bytes(KeyDecoder* decoder, std::string_view bytes, uint64_t now_ms,
                    std::vector<uint16_t>* keys) {
  std::vector<DecodedKey> decoded;
  feed_key_bytes(decoder, bytes, now_ms, &decoded);
  words_of(decoded, keys);
}

int64_t key_decoder_wait_ms(const KeyDecoder& decoder, uint64_t now_ms) {
  uint64_t due;
  if (!decoder.pending.empty()) {
    due = decoder.last_byte_ms + kEscapeTimeoutMs;
  } else if (decoder.in_paste) {
    due = decoder.last_byte_ms + kPasteTimeoutMs;
  } else {
    return -1;
  }
  return due > now_ms ? static_cast<int64_t>(due - now_ms) : 0;
}

}  // namespace host
