// Reading back a PDF file in tests: its cross-reference table checked
// against the bytes, and poppler-utils (pdfinfo, pdftotext, pdftoppm) run
// on it.  poppler-utils is installed by scripts/setup.sh; without it the
// tests fail, they do not skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vrn::charts::testing {

// The output of a command line, or nullopt-like "" with ok false.
inline bool run_capture(const std::string& command, std::string* out) {
  out->clear();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  return ::pclose(pipe) == 0;
}

inline bool have_poppler() {
  std::string out;
  return run_capture("pdftoppm -v 2>&1", &out) && run_capture("pdftotext -v 2>&1", &out) &&
         run_capture("pdfinfo -v 2>&1", &out);
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every in-use entry of the cross-reference table points at "N 0 obj" of
// its own number; startxref points at the table; the stream's /Length is
// its byte count.  Returns a description of the first fault, or "".
inline std::string xref_fault(const std::string& pdf) {
  const size_t start = pdf.rfind("startxref\n");
  if (start == std::string::npos) return "no startxref";
  const size_t xref = std::stoul(pdf.substr(start + 10));
  if (pdf.compare(xref, 5, "xref\n") != 0) return "startxref does not point at the table";
  size_t at = xref + 5;
  const size_t space = pdf.find(' ', at), end = pdf.find('\n', at);
  const size_t first = std::stoul(pdf.substr(at, space - at));
  const size_t count = std::stoul(pdf.substr(space + 1, end - space - 1));
  at = end + 1;
  for (size_t k = 0; k < count; ++k, at += 20) {
    const std::string entry = pdf.substr(at, 20);
    if (entry.size() != 20 || (entry[18] != '\r' && entry[18] != ' ') || entry[19] != '\n') return "entry size";
    if (entry[17] == 'f') continue;
    const size_t offset = std::stoul(entry.substr(0, 10));
    const std::string want = std::to_string(first + k) + " 0 obj";
    if (pdf.compare(offset, want.size(), want) != 0) return "object " + std::to_string(first + k) + " offset";
  }
  if (pdf.compare(at, 7, "trailer") != 0) return "no trailer after the table";
  const size_t length_at = pdf.find("/Length ");
  const size_t stream = pdf.find("stream\n", length_at);
  const size_t length = std::stoul(pdf.substr(length_at + 8));
  if (pdf.compare(stream + 7 + length, 9, "endstream") != 0) return "stream length";
  return "";
}

// A page rendered by pdftoppm as 8-bit grey (its own raw PGM output).
struct GreyImage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline bool render_grey(const std::string& pdf_path, int dpi, GreyImage* image) {
  const std::string base = pdf_path + ".render";
  std::string out;
  if (!run_capture("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " '" + pdf_path + "' '" + base + "' 2>&1",
                   &out)) {
    ADD_FAILURE() << "pdftoppm: " << out;
    return false;
  }
  std::ifstream in(base + ".pgm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> image->width >> image->height >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255 || image->width <= 0 || image->height <= 0) return false;
  image->pixels.resize(static_cast<size_t>(image->width) * image->height);
  in.read(reinterpret_cast<char*>(image->pixels.data()), static_cast<std::streamsize>(image->pixels.size()));
  return static_cast<bool>(in);
}

// The runs of rows that are dark (below `dark`) across almost all of the
// columns x0..x1: the horizontal edges of panel frames.
inline int dark_row_runs(const GreyImage& image, int x0, int x1, int dark) {
  int runs = 0;
  bool in_run = false;
  for (int y = 0; y < image.height; ++y) {
    int count = 0;
    for (int x = x0; x < x1; ++x) count += image.at(x, y) < dark;
    const bool edge = count >= (x1 - x0) * 95 / 100;
    if (edge && !in_run) ++runs;
    in_run = edge;
  }
  return runs;
}

}  // namespace vrn::charts::testing
