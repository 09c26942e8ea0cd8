// Dispatch of software interrupts to the services of the virtual PC.
#include "host/interrupt.h"

#include "host/bios.h"
#include "host/clock.h"

namespace host {

namespace {

void set_ah(CpuRegisters& r, uint8_t v) { r.ax = make_word(v, low_byte(r.ax)); }
void set_al(CpuRegisters& r, uint8_t v) { r.ax = make_word(high_byte(r.ax), v); }

void fail(CpuRegisters& r) {
  r.ax = 1;
  r.carry = true;
}

void video_service(CpuRegisters& r) {
  const uint8_t ah = high_byte(r.ax), al = low_byte(r.ax);
  switch (ah) {
    case 0x00: bios_set_video_mode(al); break;
    case 0x01: bios_set_cursor_type(high_byte(r.cx), low_byte(r.cx)); break;
    case 0x02: bios_set_cursor_position(high_byte(r.bx), high_byte(r.dx), low_byte(r.dx)); break;
    case 0x03: {
      uint8_t row, col, start, end;
      bios_get_cursor_position(high_byte(r.bx), &row, &col, &start, &end);
      r.dx = make_word(row, col);
      r.cx = make_word(start, end);
      break;
    }
    case 0x05: bios_select_page(al); break;
    case 0x06:
    case 0x07:
      bios_scroll(ah == 0x07, al, high_byte(r.bx), high_byte(r.cx), low_byte(r.cx),
                  high_byte(r.dx), low_byte(r.dx));
      break;
    case 0x08: {
      uint8_t ch, attr;
      bios_read_char_attr(high_byte(r.bx), &ch, &attr);
      r.ax = make_word(attr, ch);
      break;
    }
    case 0x09: bios_write_char_attr(high_byte(r.bx), al, low_byte(r.bx), r.cx); break;
    case 0x0A: bios_write_char(high_byte(r.bx), al, r.cx); break;
    case 0x0B: bios_set_palette(high_byte(r.bx), low_byte(r.bx)); break;
    case 0x0E: bios_teletype(al, low_byte(r.bx)); break;
    case 0x0F: {
      uint8_t mode, cols, page;
      bios_get_video_mode(&mode, &cols, &page);
      r.ax = make_word(cols, mode);
      r.bx = make_word(page, low_byte(r.bx));
      break;
    }
    default: break;  // the BIOS ignores what it does not know
  }
}

void keyboard_service(CpuRegisters& r) {
  switch (high_byte(r.ax)) {
    case 0x00:
    case 0x10: r.ax = bios_read_key(); break;
    case 0x01:
    case 0x11: {
      uint16_t key = 0;
      if (bios_key_waiting(&key)) r.ax = key;
      break;
    }
    default: break;
  }
}

void printer_service(CpuRegisters& r) {
  switch (high_byte(r.ax)) {
    case 0x00: set_ah(r, bios_print_char(r.dx, low_byte(r.ax))); break;
    case 0x01: set_ah(r, bios_printer_init(r.dx)); break;
    case 0x02: set_ah(r, bios_printer_status(r.dx)); break;
    default: break;
  }
}

void dos_service(CpuRegisters& r) {
  switch (high_byte(r.ax)) {
    case 0x2A: {
      DateTime t = clock_now();
      r.cx = t.year;
      r.dx = make_word(t.month, t.day);
      set_al(r, t.weekday);
      break;
    }
    case 0x2C: {
      DateTime t = clock_now();
      r.cx = make_word(t.hours, t.minutes);
      r.dx = make_word(t.seconds, t.hundredths);
      break;
    }
    case 0x30:
      r.ax = make_word(kDosMinorVersion, kDosMajorVersion);
      r.bx = 0;
      r.cx = 0;
      break;
    default: fail(r); break;
  }
}

}  // namespace

void software_interrupt(uint8_t number, CpuRegisters& regs) {
  regs.carry = false;
  switch (number) {
    case 0x10: video_service(regs); break;
    case 0x11: regs.ax = bios_equipment_word(); break;
    case 0x16: keyboard_service(regs); break;
    case 0x17: printer_service(regs); break;
    case 0x1A:
      if (high_byte(regs.ax) == 0x00) {
        uint32_t t = timer_ticks();
        regs.cx = static_cast<uint16_t>(t >> 16);
        regs.dx = static_cast<uint16_t>(t & 0xFFFF);
        set_al(regs, 0);
      }
      break;
    case 0x21: dos_service(regs); break;
    default: fail(regs); break;
  }
}

}  // namespace host
