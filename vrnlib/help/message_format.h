// The help message file format, shared by the viewer and the writer.
//
// A message file is a run of 512-byte pages numbered from 1.
//
// Index page (page 1 is the first; each names the next):
//   offset  width  content
//   0       504    63 entries of 8 bytes; message n is entry (n - 1) mod 63
//                  of the index page reached after (n - 1) / 63 steps
//   504     2      not used
//   506     2      page 1 only: the next new page number (writer only)
//   508     2      page 1 only: head of the free page list (writer only)
//   510     2      next index page, 0 = none
//
// Index entry:
//   0  2  first text page, 0 = no such message
//   2  1  number of text lines
//   3  1  top row      4  1  bottom row
//   5  1  left column  6  1  right column
//   7  1  frame style (0-5, as the window frames)
//
// Text page: bytes 0-1 the next text page of the same message (0 = last);
// bytes 2-511 the message's item stream, continued from page to page.  An
// item is a marker byte, a length byte n and n text bytes; an item split
// by a page end goes on at byte 2 of the next page, its length byte too.
// The marker "~" alone ends the stream.  A page on the free list keeps the
// next free page in bytes 0-1.
#pragma once

#include <cstdint>

namespace vrn {

inline constexpr int kIndexEntriesPerPage = 63;
inline constexpr int kIndexEntryBytes = 8;
inline constexpr int kIndexNextNewPageOffset = 506;
inline constexpr int kIndexFreeListOffset = 508;
inline constexpr int kIndexNextIndexOffset = 510;
inline constexpr int kTextPageLinkOffset = 0;
inline constexpr int kTextPageDataOffset = 2;
inline constexpr int kTextPageDataBytes = 510;

// Lines are at most this long; the window title is characters 16 to 53
// of a message's first line.
inline constexpr int kMaxLineLength = 84;
inline constexpr int kTitleStart = 16;
inline constexpr int kTitleLength = 38;

// Item markers.
inline constexpr uint8_t kMarkerLine = '^';       // a line that does not end its screen page
inline constexpr uint8_t kMarkerLastLine = '\\';  // the last line of a screen page of two or more
inline constexpr uint8_t kMarkerOnlyLine = '|';   // the only line of a screen page
inline constexpr uint8_t kMarkerEnd = '~';        // end of the message, no length, no text

// Marks of the viewer's line list.
inline constexpr char kMarkPageFirst = '<';
inline constexpr char kMarkPageMiddle = '=';
inline constexpr char kMarkPageLast = '>';

// One index entry as stored.
struct MessageEntry {
  uint16_t first_page = 0;
  uint8_t line_count = 0;
  uint8_t top = 0;
  uint8_t bottom = 0;
  uint8_t left = 0;
  uint8_t right = 0;
  uint8_t frame_style = 0;
};

}  // namespace vrn
