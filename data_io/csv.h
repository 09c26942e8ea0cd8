// CSV text as RFC 4180 has it: records of fields split by a separator,
// fields in double quotes where they hold the separator, a quote or a line
// end, a quote inside a quoted field written twice.  Written with commas
// and CRLF line ends; read with comma, semicolon or tab (told apart by the
// header line) and any line end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vrn::data_io {

// One field as written: quoted when it needs to be.
std::string csv_field(std::string_view text);
// Fields joined by commas, with CRLF.
std::string csv_line(const std::vector<std::string>& fields);

// The separator a header line uses: the one of ',', ';', '\t' found most
// often outside quotes (',' when none is).
char detect_separator(std::string_view header_line);

// Reads records one by one from a text held whole.
class CsvReader {
 public:
  CsvReader(std::string_view text, char separator) : text_(text), separator_(separator) {}
  // The next record's fields and the line number (from 1) it starts on;
  // false at the end.  A quote left open runs to the end of the text and
  // sets *unterminated.  Blank lines are passed over.
  bool next(std::vector<std::string>* fields, int* line, bool* unterminated);

 private:
  std::string_view text_;
  char separator_;
  size_t at_ = 0;
  int line_ = 1;
};

// The first line of the text (without its line end), a byte-order mark
// left out.
std::string_view first_line(std::string_view text);
// The text without a leading UTF-8 byte-order mark.
std::string_view without_bom(std::string_view text);

}  // namespace vrn::data_io
