// BIOS services of the virtual PC: video (interrupt 10h), equipment (11h),
// keyboard (16h), printer (17h).  They behave as the PC BIOS does for the
// calls the library makes, but never write outside video memory: counts
// are clipped at the end of the page and rectangles at the screen edges.
#pragma once

#include <cstdint>

namespace host {

// --- video, interrupt 10h ---
void bios_set_video_mode(uint8_t mode);                          // 00h
void bios_set_cursor_type(uint8_t start, uint8_t end);          // 01h
void bios_set_cursor_position(uint8_t page, uint8_t row, uint8_t column);  // 02h
void bios_get_cursor_position(uint8_t page, uint8_t* row, uint8_t* column,
                              uint8_t* start, uint8_t* end);   // 03h
void bios_select_page(uint8_t page);                             // 05h
// 06h (up) / 07h (down): lines 0 blanks the rectangle.
void bios_scroll(bool down, uint8_t lines, uint8_t attribute, uint8_t top,
                 uint8_t left, uint8_t bottom, uint8_t right);
void bios_read_char_attr(uint8_t page, uint8_t* character, uint8_t* attribute);  // 08h
void bios_write_char_attr(uint8_t page, uint8_t character, uint8_t attribute,
                          uint16_t count);                       // 09h
void bios_write_char(uint8_t page, uint8_t character, uint16_t count);  // 0Ah
void bios_set_palette(uint8_t id, uint8_t value);                // 0Bh
void bios_teletype(uint8_t character, uint8_t colour);           // 0Eh
void bios_get_video_mode(uint8_t* mode, uint8_t* columns, uint8_t* page);  // 0Fh

// --- equipment, interrupt 11h ---
uint16_t bios_equipment_word();

// --- keyboard, interrupt 16h ---
// 00h: waits for a key and removes it; scan code high byte, character low.
uint16_t bios_read_key();
// 01h: true when a key is waiting; *key gets it without removing it.
bool bios_key_waiting(uint16_t* key);
// As 01h; *kept tells whether the waiting key is one the type-ahead flush
// must leave (pasted text, keys of a program hand-over).
bool bios_key_waiting(uint16_t* key, bool* kept);

// --- printer, interrupt 17h ---
// Status bits: 0x80 not busy, 0x40 acknowledge, 0x20 out of paper,
// 0x10 selected, 0x08 I/O error, 0x01 time-out.
inline constexpr uint8_t kPrinterReady = 0x90;
inline constexpr uint8_t kPrinterIoError = 0x08;
uint8_t bios_print_char(uint16_t port, uint8_t character);  // 00h
uint8_t bios_printer_init(uint16_t port);                    // 01h
uint8_t bios_printer_status(uint16_t port);                  // 02h

// --- speaker (timer channel 2 and port 61h) ---
void speaker_on(uint16_t frequency);
void speaker_off();

// --- idle call (interrupt 2Fh, 1680h) ---
// A program that waits by watching the clock (a tone's length) gives the
// processor away for a moment; the headless back end goes on at once.
void release_time_slice();

// --- DOS version (21h/30h) ---
inline constexpr uint8_t kDosMajorVersion = 5;
inline constexpr uint8_t kDosMinorVersion = 0;

}  // namespace host
