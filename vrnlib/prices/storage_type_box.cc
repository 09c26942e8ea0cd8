// The storage type box: tells the user that a typed price was truncated,
// limited or rounded to fit the ticker's storage type.  It covers rows 8
// to 15, columns 5 to 75, and puts every cell back before it returns.
#include "vrnlib/base/settings.h"
#include "vrnlib/prices/edit_price_field.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

const char* const kStorageTypeBoxLines[4][3] = {
    {"The storage type for this ticker is an Integer.  You have entered",
     "a fraction or decimal.  The fraction or decimal portion of the",
     "ticker price will be truncated."},
    {"You have entered a fraction or decimal number larger than what is",
     "allowable for this ticker's storage type.  The ticker price will",
     "be limited to 65535."},
    {"The storage type for this ticker is Fraction.  The decimal price",
     "that you have entered can not be converted directly into a stock",
     "fraction.  Your entry will be converted into the closest fraction."},
    {"The storage type for this ticker is a 2 Digit Decimal. The ticker",
     "price that you have entered can not be converted into a two digit",
     "decimal and will be rounded to two decimal places."},
};

namespace {
constexpr int16_t kBoxTop = 8, kBoxBottom = 15, kBoxLeft = 5, kBoxRight = 75;
constexpr int16_t kFrameStyle = 4;
constexpr int16_t kFirstLineRow = 10, kLineColumn = 8;
constexpr int16_t kPromptColumn = 21;
constexpr const char* kTitle = " ERROR - Storage Type Inconsistancy ";
constexpr const char* kPrompt = "Press any key to exit help message.";
}  // namespace

void storage_type_box(int16_t kind) {
  SavedArea saved = save_area(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight);
  const ColourPair frame = settings.dialog_frame_colours;
  const ColourPair text = settings.dialog_text_colours;
  open_window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, kFrameStyle, frame.foreground,
              frame.background, frame.foreground, kTitle);
  scroll_window(0, text.foreground, text.background, kBoxTop + 1, kBoxLeft + 1, kBoxBottom - 1,
                kBoxRight - 1, 0);
  if (kind >= 0 && kind <= 3) {
    for (int16_t line = 0; line < 3; ++line)
      write_text_at(static_cast<int16_t>(kFirstLineRow + line), kLineColumn, text,
                    kStorageTypeBoxLines[kind][line]);
  }
  clear_message_line(settings.notice_colours);
  write_text_at(kMessageRow, kPromptColumn, settings.notice_colours, kPrompt);
  uint16_t key = 0;
  read_key(&key);
  restore_area(&saved);
}

}  // namespace vrn
