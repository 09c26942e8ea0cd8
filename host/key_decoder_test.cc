// The key decoder fed bytes with explicit times: every PC key as the usual
// terminals send it, the alternatives, the Esc timeout, the erase key,
// UTF-8 input, and sequences that must vanish without a trace.
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/cp437.h"

namespace host {
namespace {

// Feeds the bytes at time 0, then lets the Esc timeout pass.
std::vector<uint16_t> decode(std::string_view bytes, uint8_t erase = 0x7F) {
  // A fresh decoder for each call, so no pending bytes or open paste carry over from one input to
  // the next.
  KeyDecoder d = make_key_decoder(erase);
  std::vector<uint16_t> keys;
  feed_key_bytes(&d, bytes, 0, &keys);
  // 1000 ms after the bytes reaches both limits, kEscapeTimeoutMs (40) and kPasteTimeoutMs (1000),
  // so a lone Esc is delivered here and fragments are dropped.
  expire_key_bytes(&d, 1000, &keys);
  // A failed EXPECT still lets the keys be returned, so the caller's own check reports as well.
  EXPECT_TRUE(d.pending.empty());
  return keys;
}

// A row's length is taken from its literal up to the first NUL, so a zero byte cannot be written
// this way. A \x escape also swallows every hex digit after it: ESC followed by b, f, 1 or 3 needs
// the literal split in two, as in "\x1b" "b".
struct Case {
  const char* what;
  std::string_view bytes;
  uint16_t word;
};

// One key per case, as xterm, VT220/rxvt, the linux console and tmux/screen send it.
constexpr Case kOneKey[] = {
    {"Backspace (erase DEL)", "\x7f", 0x0E08},
    {"Ctrl-H", "\x08", 0x0E7F},
    {"Alt-Backspace DEL", "\x1b\x7f", 0x0E7F},
    {"Alt-Backspace BS", "\x1b\x08", 0x0E7F},
    {"Enter", "\r", 0x1C0D},
    {"Ctrl-Enter as Ctrl-J", "\n", 0x1C0A},
    {"Ctrl-Enter as Alt-Enter", "\x1b\r", 0x1C0A},
    {"Ctrl-Enter CSI u", "\x1b[13;5u", 0x1C0A},
    {"Ctrl-Enter modifyOtherKeys", "\x1b[27;5;13~", 0x1C0A},
    {"Ctrl-D", "\x04", 0x2004},
    {"Ctrl-K", "\x0b", 0x250B},
    {"Ctrl-P", "\x10", 0x1910},
    {"Ctrl-C", "\x03", 0x2E03},
    {"Tab", "\t", 0x0F09},
    {"plus", "+", 0x0D2B},
    {"a", "a", 0x1E61},
    {"A", "A", 0x1E41},
    {"space", " ", 0x3920},
    {"F1 SS3", "\x1bOP", 0x3B00},
    {"F1 VT220", "\x1b[11~", 0x3B00},
    {"F1 linux", "\x1b[[A", 0x3B00},
    {"F1 as Alt-h", "\x1bh", 0x3B00},
    {"F1 as Alt-1", "\x1b" "1", 0x3B00},
    {"F3 as Alt-3", "\x1b" "3", 0x3D00},
    {"F10", "\x1b[21~", 0x4400},
    {"F12", "\x1b[24~", 0x8600},
    {"Home CSI", "\x1b[H", 0x4700},
    {"Home SS3", "\x1bOH", 0x4700},
    {"Home VT220/tmux", "\x1b[1~", 0x4700},
    {"Home rxvt", "\x1b[7~", 0x4700},
    {"Up", "\x1b[A", 0x4800},
    {"Up SS3", "\x1bOA", 0x4800},
    {"PgUp", "\x1b[5~", 0x4900},
    {"Left", "\x1b[D", 0x4B00},
    {"Right", "\x1b[C", 0x4D00},
    {"End CSI", "\x1b[F", 0x4F00},
    {"End VT220/tmux", "\x1b[4~", 0x4F00},
    {"End rxvt", "\x1b[8~", 0x4F00},
    {"Down", "\x1b[B", 0x5000},
    {"PgDn", "\x1b[6~", 0x5100},
    {"Ins", "\x1b[2~", 0x5200},
    {"Ins as Alt-i", "\x1bi", 0x5200},
    {"Del", "\x1b[3~", 0x5300},
    {"Shift-Up is Up", "\x1b[1;2A", 0x4800},
    {"Ctrl-Left xterm", "\x1b[1;5D", 0x7300},
    {"Ctrl-Left old xterm", "\x1b[5D", 0x7300},
    {"Ctrl-Left rxvt", "\x1bOd", 0x7300},
    {"Ctrl-Left as Alt-Left", "\x1b[1;3D", 0x7300},
    {"Ctrl-Left as Esc Left", "\x1b\x1b[D", 0x7300},
    {"Ctrl-Left as Alt-b", "\x1b" "b", 0x7300},
    {"Ctrl-Right xterm", "\x1b[1;5C", 0x7400},
    {"Ctrl-Right rxvt", "\x1bOc", 0x7400},
    {"Ctrl-Right as Alt-f", "\x1b" "f", 0x7400},
    {"Ctrl-End xterm", "\x1b[1;5F", 0x7500},
    {"Ctrl-End VT220 form", "\x1b[4;5~", 0x7500},
    {"Ctrl-End rxvt", "\x1b[8^", 0x7500},
    {"Ctrl-End as Alt-End", "\x1b[1;3F", 0x7500},
    {"Ctrl-End as Alt->", "\x1b>", 0x7500},
    {"Ctrl-PgDn xterm", "\x1b[6;5~", 0x7600},
    {"Ctrl-PgDn rxvt", "\x1b[6^", 0x7600},
    {"Ctrl-PgDn as Alt-PgDn", "\x1b[6;3~", 0x7600},
    {"Ctrl-Home xterm", "\x1b[1;5H", 0x7700},
    {"Ctrl-Home rxvt", "\x1b[7^", 0x7700},
    {"Ctrl-Home as Alt-Home", "\x1b[1;3H", 0x7700},
    {"Ctrl-Home as Alt-<", "\x1b<", 0x7700},
    {"Ctrl-PgUp xterm", "\x1b[5;5~", 0x8400},
    {"Ctrl-PgUp as Esc PgUp", "\x1b\x1b[5~", 0x8400},
    {"Ctrl-PgUp as Alt-PgUp", "\x1b[5;3~", 0x8400},
    {"Esc alone", "\x1b", 0x011B},
    {"keypad Enter", "\x1bOM", 0x1C0D},
    {"UTF-8 e acute", "\xc3\xa9", 0x0082},
    {"UTF-8 box line", "\xe2\x94\x80", 0x00C4},
    {"UTF-8 pound", "\xc2\xa3", 0x009C},
};

TEST(KeyDecoder, EveryKeyOfTheTable) {
  for (const Case& c : kOneKey) {
    std::vector<uint16_t> keys = decode(c.bytes);
    // ASSERT, because keys[0] below must exist; a wrong count ends the whole test, while a wrong
    // word only fails its own row.
    ASSERT_EQ(keys.size(), 1u) << c.what;
    // gtest prints the 16-bit words in decimal (0x0E08 as 3592), so the word received is added in
    // hex to compare with the table.
    EXPECT_EQ(keys[0], c.word) << c.what << " got 0x" << std::hex << keys[0];
  }
}

// Bytes that are no key of the PC: nothing comes out, and what follows is intact.
constexpr std::string_view kDropped[] = {
    "\x1b[99~",          // unknown function key
    "\x1b[<0;12;5M",     // SGR mouse report
    "\x1b[I",            // focus in
    "\x1bx",             // Alt-x
    "\x1bO",             // unfinished SS3
    "\x1b[1;5",          // unfinished CSI
    "\xe2\x82\xac",      // euro sign: not in code page 437
    "\xe2\x98\xba",      // smiley: a screen glyph, not a keyboard character
    "\x80\xbf",          // stray continuation bytes
    "\xe2\x94",          // cut-off character
};

// Each input is followed by a plain z, which shows both that nothing stray came out and that the
// decoder did not swallow the next key.
TEST(KeyDecoder, UnknownInputVanishes) {
  for (std::string_view d : kDropped) {
    KeyDecoder dec = make_key_decoder(0x7F);
    std::vector<uint16_t> keys;
    feed_key_bytes(&dec, d, 0, &keys);
    // 100 ms is past the Esc timeout, so cut-off inputs such as ESC O or ESC [1;5 are given up
    // here and z cannot become their final byte.
    expire_key_bytes(&dec, 100, &keys);
    feed_key_bytes(&dec, "z", 200, &keys);
    // Two or more keys mean that part of the input leaked; none means that z was lost.
    // PrintToString escapes the control bytes for the message.
    ASSERT_EQ(keys.size(), 1u) << "input " << testing::PrintToString(std::string(d));
    EXPECT_EQ(keys[0], 0x2C7A);
  }
}

// All bytes carry time 0, so each sequence has to end at its own final byte, with no help from a
// timeout: a, b, Up, Enter, Ctrl-Left, Backspace, Ctrl-C.
TEST(KeyDecoder, SeveralKeysInOneRead) {
  std::vector<uint16_t> keys = decode("ab\x1b[A\r\x1b[1;5D\x7f\x03");
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x3062, 0x4800, 0x1C0D, 0x7300, 0x0E08, 0x2E03}));
}

TEST(KeyDecoder, EscIsKnownOnlyAfterTheTimeout) {
  KeyDecoder d = make_key_decoder(0x7F);
  std::vector<uint16_t> keys;
  feed_key_byte(&d, 0x1B, 1000, &keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(key_decoder_wait_ms(d, 1000), static_cast<int64_t>(kEscapeTimeoutMs));
  // 30 of the 40 ms have gone, which leaves 10.
  EXPECT_EQ(key_decoder_wait_ms(d, 1030), static_cast<int64_t>(kEscapeTimeoutMs) - 30);
  // At 1039 the Esc is still held back; the limit is inclusive, so the call at 1040 releases it.
  expire_key_bytes(&d, 1000 + kEscapeTimeoutMs - 1, &keys);
  EXPECT_TRUE(keys.empty());
  expire_key_bytes(&d, 1000 + kEscapeTimeoutMs, &keys);
  EXPECT_EQ(keys, std::vector<uint16_t>{0x011B});
  // With nothing pending there is no deadline, and the caller may wait for input without a time
  // limit.
  EXPECT_EQ(key_decoder_wait_ms(d, 2000), -1);
}

// The timeout runs from the newest byte, not from the Esc: the sequence takes 80 ms in all, twice
// the limit, but no gap is longer than 30 ms.
TEST(KeyDecoder, SequenceBytesArrivingApartWithinTheTimeout) {
  KeyDecoder d = make_key_decoder(0x7F);
  std::vector<uint16_t> keys;
  feed_key_byte(&d, 0x1B, 0, &keys);
  feed_key_byte(&d, '[', 20, &keys);
  // Only 10 ms after the '[', so this must leave the pending bytes alone.
  expire_key_bytes(&d, 30, &keys);
  feed_key_bytes(&d, "1;5", 50, &keys);
  feed_key_byte(&d, 'C', 80, &keys);
  EXPECT_EQ(keys, std::vector<uint16_t>{0x7400});
}

TEST(KeyDecoder, EscThenLetterLateIsTwoKeys) {
  // Esc, then b typed after the timeout without anyone expiring in between:
  // Esc and b, not Alt-b (Ctrl-Left).
  KeyDecoder d = make_key_decoder(0x7F);
  std::vector<uint16_t> keys;
  feed_key_byte(&d, 0x1B, 0, &keys);
  // Feeding has to notice the 500 ms gap itself and finish the old Esc before it takes in the b;
  // joined, the two bytes would give 0x7300.
  feed_key_byte(&d, 'b', 500, &keys);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x011B, 0x3062}));
}

TEST(KeyDecoder, TwoEscPressesTogether) {
  // ESC ESC may also begin an Esc-prefixed cursor key (ESC ESC [ D is Ctrl-Left), so both stay
  // undecided until the timeout turns them into two keys.
  EXPECT_EQ(decode("\x1b\x1b"), (std::vector<uint16_t>{0x011B, 0x011B}));
  // Esc, then Alt-q (no key of the PC: dropped).
  EXPECT_EQ(decode("\x1b\x1bq"), (std::vector<uint16_t>{0x011B}));
}

TEST(KeyDecoder, EraseKeyDecidesBackspace) {
  // With BS as the erase byte the two codes swap roles: 0x08 is Backspace and 0x7F becomes
  // Ctrl-Backspace.
  EXPECT_EQ(decode("\x08", 0x08), std::vector<uint16_t>{0x0E08});
  EXPECT_EQ(decode("\x7f", 0x08), std::vector<uint16_t>{0x0E7F});
  // Any other erase character leaves DEL as Backspace.
  EXPECT_EQ(decode("\x7f", 0x15), std::vector<uint16_t>{0x0E08});
}

TEST(KeyDecoder, TerminalSequencesAreLearned) {
  KeyDecoder d = make_key_decoder(0x7F);
  add_key_sequence(&d, "\x1b[25~", 0x3B00);
  // Had this been accepted, the x fed below would come out as Up (0x4800) instead of 0x2D78.
  add_key_sequence(&d, "x", 0x4800);  // not an escape sequence: ignored
  std::vector<uint16_t> keys;
  feed_key_bytes(&d, "\x1b[25~x", 0, &keys);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x3B00, 0x2D78}));
}

TEST(KeyDecoder, RunawaySequenceIsBounded) {
  KeyDecoder d = make_key_decoder(0x7F);
  std::vector<uint16_t> keys;
  feed_key_bytes(&d, "\x1b[", 0, &keys);
  // The clock stands still at 0, so no timeout can end the sequence; only the length limit keeps
  // pending from growing.
  for (int i = 0; i < 10000; ++i) feed_key_byte(&d, '1', 0, &keys);
  // One byte of slack: pending may hold the byte that goes over the limit, 33 in all.
  EXPECT_LE(d.pending.size(), kMaxSequenceBytes + 1);
  feed_key_bytes(&d, "\x1b\x1b", 0, &keys);
  expire_key_bytes(&d, 100, &keys);
  feed_key_byte(&d, 'a', 200, &keys);
  EXPECT_FALSE(keys.empty());
  // Only the last key is checked: what the flood and the two Escs deliver is left open, as long as
  // typing works again afterwards.
  EXPECT_EQ(keys.back(), 0x1E61);
}

// Pasted text.  A step is a read of bytes at a time, or (bytes null) a
// wait without bytes after which the caller expires the decoder.
struct Step {
  const char* bytes;
  uint64_t ms;
};

struct PasteCase {
  const char* what;
  std::vector<Step> steps;
  // Pasted keys as their characters (Enter "\n", Tab "\t", others {p:word});
  // typed keys as {word}.
  std::string keys;
};

// Writes keys as text so that a whole case compares as one string. A lost or wrong pasted flag
// shows at once: y is "y" when pasted and {1579} when typed. For pasted ASCII the scan code is not
// shown; PastedKeysAreTheTypedWords checks some of those words in full.
std::string shown(const std::vector<DecodedKey>& keys) {
  std::string out;
  // The longest form, {p:FFFF}, takes 8 characters and the NUL.
  char hex[16];
  for (const DecodedKey& k : keys) {
    uint8_t c = static_cast<uint8_t>(k.word & 0xFF);
    // Compares the whole word, so a pasted line end delivered as Ctrl-Enter (0x1C0A) would show as
    // {p:1C0A} and fail.
    if (k.pasted && k.word == 0x1C0D) {
      out += '\n';
    } else if (k.pasted && k.word == 0x0F09) {
      out += '\t';
    } else if (k.pasted && c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, k.pasted ? "{p:%04X}" : "{%04X}", k.word);
      out += hex;
    }
  }
  return out;
}

// The paste timeout also counts from the newest byte. In the slow paste, 1800 is only 900 ms after
// the b, so c is still pasted. In the unterminated one, 999 keeps the paste open and 1000 ends it,
// so the Esc at 1100 is a typed key. In the line end case, CR CR LF LF after the 4 makes three
// Enters, since only the middle CR LF is a pair.
const PasteCase kPastes[] = {
    {"one read", {{"\x1b[200~Acme Corp.\x1b[201~", 0}}, "Acme Corp."},
    {"typed keys around a paste stay typed", {{"x\x1b[200~ab\x1b[201~y\r", 0}}, "{2D78}ab{1579}{1C0D}"},
    {"markers split across reads",
     {{"\x1b[20", 0}, {"0~a", 10}, {"b\x1b[2", 20}, {"01", 25}, {"~c", 30}}, "ab{2E63}"},
    {"a character split across reads", {{"\x1b[200~\xc3", 0}, {"\xa9\x1b[201~", 10}}, "{p:0082}"},
    {"line ends are Enter, CR LF one of them", {{"\x1b[200~1\r2\n3\r\n4\r\r\n\n\x1b[201~", 0}}, "1\n2\n3\n4\n\n\n"},
    {"a CR LF split across reads", {{"\x1b[200~1\r", 0}, {"\n2\x1b[201~", 10}}, "1\n2"},
    {"Tab stays Tab", {{"\x1b[200~12.5\t13\x1b[201~", 0}}, "12.5\t13"},
    {"control bytes are dropped", {{"\x1b[200~a\x03\x7f\x08\x04\x1f" "b\x1b[201~", 0}}, "ab"},
    {"an Esc in pasted text is dropped, what follows is text",
     {{"\x1b[200~a\x1b[Ab\x1b\x1b[201~", 0}}, "a[Ab"},
    {"an Esc at the end of a read, the Esc timeout passing",
     {{"\x1b[200~a\x1b", 0}, {nullptr, 100}, {"b\x1b[201~", 150}}, "ab"},
    {"an end marker cut short is text", {{"\x1b[200~a\x1b[201x\x1b[201~", 0}}, "a[201x"},
    {"a slow paste stays a paste while bytes keep coming",
     {{"\x1b[200~a", 0}, {nullptr, 900}, {"b", 900}, {nullptr, 1800}, {"c\x1b[201~", 1800}}, "abc"},
    {"an unterminated paste ends at the paste timeout",
     {{"\x1b[200~ab", 0}, {nullptr, 999}, {nullptr, 1000}, {"\x1b", 1100}, {nullptr, 1200}, {"c", 1300}},
     "ab{011B}{2E63}"},
    {"an end marker outside a paste vanishes", {{"\x1b[201~a", 0}}, "{1E61}"},
    {"UTF-8 in a paste", {{"\x1b[200~\xc2\xa3" "5\x1b[201~", 0}}, "{p:009C}5"},
};

TEST(KeyDecoder, PastedText) {
  for (const PasteCase& c : kPastes) {
    KeyDecoder d = make_key_decoder(0x7F);
    std::vector<DecodedKey> keys;
    // One decoder runs through all steps of a case, which is what tests markers, characters and CR
    // LF split between reads.
    for (const Step& s : c.steps) {
      if (s.bytes) {
        feed_key_bytes(&d, s.bytes, s.ms, &keys);
      } else {
        expire_key_bytes(&d, s.ms, &keys);
      }
    }
    // No expire call follows the last step, so a case that needs one must list it as a step with
    // null bytes.
    EXPECT_EQ(shown(keys), c.keys) << c.what;
  }
}

TEST(KeyDecoder, PastedKeysAreTheTypedWords) {
  // The field editor sees a pasted character exactly as a typed one.
  KeyDecoder d = make_key_decoder(0x7F);
  std::vector<DecodedKey> keys;
  // 200 characters is far beyond kMaxSequenceBytes (32): that limit is for unfinished sequences
  // and must not cut pasted text.
  std::string text(200, 'x');
  text += "a1.";
  feed_key_bytes(&d, "\x1b[200~" + text + "\x1b[201~", 0, &keys);
  // Guards the fixed indexes below: 199 is the last x, and 200 to 202 are a, 1 and the full stop.
  ASSERT_EQ(keys.size(), text.size());
  EXPECT_EQ(keys[199], (DecodedKey{0x2D78, true}));
  EXPECT_EQ(keys[200], (DecodedKey{0x1E61, true}));
  EXPECT_EQ(keys[201], (DecodedKey{0x0231, true}));
  EXPECT_EQ(keys[202], (DecodedKey{0x342E, true}));
}

TEST(KeyDecoder, AnOpenPasteIsWaitedFor) {
  KeyDecoder d = make_key_decoder(0x7F);
  std::vector<DecodedKey> keys;
  feed_key_bytes(&d, "\x1b[200~a", 100, &keys);
  // No sequence is pending here, but the open paste alone sets a deadline, the long one of 1000 ms
  // rather than 40.
  EXPECT_EQ(key_decoder_wait_ms(d, 100), static_cast<int64_t>(kPasteTimeoutMs));
  EXPECT_EQ(key_decoder_wait_ms(d, 600), static_cast<int64_t>(kPasteTimeoutMs) - 500);
  feed_key_bytes(&d, "\x1b[201~", 700, &keys);
  // The end marker closes the paste at once, without waiting for a timeout.
  EXPECT_EQ(key_decoder_wait_ms(d, 700), -1);
}

TEST(Cp437, RoundTripOfTheUpperHalf) {
  // An int counter, since a uint8_t would wrap from 0xFF to 0 and the loop would not end. The
  // round trip can hold only if no two of these 128 bytes share a Unicode character.
  for (int b = 0x80; b < 0x100; ++b) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b) << b;
  }
  EXPECT_EQ(cp437_to_unicode(0), U' ');
  // This direction also covers the glyphs of the control codes. The decoder still drops the same
  // smiley as input, see kDropped.
  EXPECT_EQ(cp437_to_unicode(0x01), U'\u263A');
  EXPECT_EQ(cp437_to_unicode(0xC9), U'\u2554');
  EXPECT_EQ(cp437_to_unicode(0x7F), U'\u2302');
}

}  // namespace
}  // namespace host
