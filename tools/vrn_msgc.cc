// vrn-msgc: compiles a readable message source (helptext/*.txt, format in
// vrnlib/help/message_source.h) into a help message file.
//
//   vrn-msgc SOURCE OUTPUT.MSG
//   vrn-msgc --help, vrn-msgc --version
//
// Exit code 0 when the file was written whole; 1 with a message on
// standard error (source line numbers as FILE:LINE) and no output file
// otherwise; 2 on wrong usage.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "host/dos_files.h"
#include "host/headless.h"
#include "vrnlib/frame/program_info.h"
#include "vrnlib/help/message_source.h"
#include "vrnlib/help/message_writer.h"

namespace {

constexpr vrn::ProgramInfo kInfo{
    "vrn-msgc",
    "usage: vrn-msgc SOURCE OUTPUT.MSG\n"
    "       vrn-msgc --help | --version\n"
    "Compiles a readable help message source (helptext/*.txt) into the help message\n"
    "file OUTPUT.MSG that the modules read; the build makes the package's message\n"
    "files with it.  It reads SOURCE and writes OUTPUT.MSG (made again whole, or,\n"
    "after an error, removed).  It reads no package and takes no package lock.  Exit status 0 when the file was written whole, 1\n"
    "with the reason on standard error (a source error as SOURCE:LINE), 2 on wrong\n"
    "usage.\n"};

int fail(const std::string& text) {
  std::fprintf(stderr, "vrn-msgc: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (vrn::answer_info_request(kInfo, argc, argv)) return 0;
  if (argc != 3) {
    std::fputs(kInfo.usage, stderr);
    return 2;
  }
  host::start_headless();  // file error boxes, if any, go to a screen nobody sees

  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return fail(std::string("cannot read ") + argv[1]);
  std::stringstream text;
  text << in.rdbuf();

  vrn::MessageSource source;
  std::string error;
  if (int line = vrn::parse_message_source(text.str(), &source, &error); line != 0)
    return fail(std::string(argv[1]) + ":" + std::to_string(line) + ": " + error);

  const std::string output = argv[2];
  const int16_t handle = host::dos_create(output).handle();
  if (handle < 0) return fail("cannot create " + vrn::display_path(output));
  int16_t result = vrn::start_message_file(handle);
  int16_t failed_message = 0;
  for (const vrn::SourceMessage& m : source.messages) {
    if (result != 0) break;
    const std::vector<std::string> lines = vrn::stored_lines_of(m);
    std::vector<const char*> texts;
    for (const std::string& l : lines) texts.push_back(l.c_str());
    result = vrn::write_message_lines(handle, m.number, m.window, texts.data(),
                                      static_cast<int16_t>(texts.size()));
    if (result != 0) failed_message = m.number;
  }
  const bool closed = host::dos_close(handle).ok();
  if (result != 0 || !closed) {
    host::dos_delete(output);
    std::string what = "writing " + vrn::display_path(output) + " failed";
    if (failed_message != 0)
      what += " at message " + std::to_string(failed_message) + " (" + std::to_string(result) + ")";
    return fail(what);
  }
  return 0;
}
