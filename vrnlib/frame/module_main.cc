// The main routine of the modules.
#include "vrnlib/frame/module_main.h"

#include <cstring>
#include <string>

#include "host/program.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/restart_shell.h"
#include "vrnlib/help/help.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {

constexpr char kMakePackageHint[] = "Make one with: vrn init DIR";
constexpr char kPressAnyKey[] = "Press any key to continue";

void append_bounded(char* out, int out_size, const char* text) {
  const size_t used = std::strlen(out);
  if (text == nullptr || used + 1 >= static_cast<size_t>(out_size)) return;
  std::strncat(out, text, static_cast<size_t>(out_size) - used - 1);
}

void write_start_message() { host::write_stdout(std::string(kStartMessage) + "\n"); }

int16_t centred_column(const char* text) {
  return static_cast<int16_t>((80 - static_cast<int>(std::strlen(text))) / 2);
}

// The box that refuses a directory without a parameter record: it stands
// where the file error box does, in the same fixed colours (there are no
// settings to take colours from), and waits for a key.  The same words go
// to standard error, where they stay once the screen is handed back.
void refuse_directory(ParameterFileState state) {
  const char* reason = state == ParameterFileState::missing
                           ? "This directory is not a package: QORPARMS.IDX is missing."
                           : "This directory is not a package: QORPARMS.IDX is empty.";
  SavedArea area = save_area(8, 3, 14, 77);
  open_window(3, 8, 77, 14, 4, 0, 7, 0, " NOT A PACKAGE ");
  constexpr ColourPair kText{7, 0};
  scroll_window(0, kText.foreground, kText.background, 9, 4, 13, 76, 0);
  write_text_at(10, centred_column(reason), kText, reason);
  write_text_at(11, centred_column(kMakePackageHint), kText, kMakePackageHint);
  write_text_at(13, centred_column(kPressAnyKey), kText, kPressAnyKey);
  uint16_t key = 0;
  read_key(&key);
  restore_area(&area);
  host::write_stderr(std::string(reason) + " " + kMakePackageHint + "\n");
}

}  // namespace

bool is_run_request(const LaunchArgs& args) {
  return args.argc >= 2 && args.argv != nullptr && args.argv[1] != nullptr &&
         args.argv[1][0] == 'T';
}

int16_t function_code_of(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  uint16_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

const FunctionEntry* find_function(std::span<const FunctionEntry> functions, int16_t code) {
  for (const FunctionEntry& entry : functions)
    if (entry.code == code) return &entry;
  return nullptr;
}

void build_reply_command(const ModuleConstants& module, const LaunchArgs& args, char* out,
                         int out_size) {
  if (out == nullptr || out_size <= 0) return;
  out[0] = '\0';
  const char* code = args.argc >= 3 ? args.argv[2] : "";
  if (module.reply_form == ReplyForm::request_and_code) {
    append_bounded(out, out_size, args.argc >= 2 ? args.argv[1] : "");
    append_bounded(out, out_size, " ");
    append_bounded(out, out_size, code);
  } else {
    append_bounded(out, out_size, "T ");
    append_bounded(out, out_size, code);
    append_bounded(out, out_size, " 0");
  }
}

namespace {
const LaunchArgs* running_args = nullptr;
}  // namespace

std::span<char* const> launch_extra_words() {
  if (running_args == nullptr || running_args->argc <= 4 || running_args->argv == nullptr) return {};
  return {running_args->argv + 4, static_cast<size_t>(running_args->argc - 4)};
}

int run_module(const ModuleConstants& module, const LaunchArgs& args) {
  if (!is_run_request(args)) {
    write_start_message();
    return 0;
  }
  // Without a parameter record the directory is not a package: nothing is
  // loaded, opened or made here, not even in the current directory.
  if (const ParameterFileState state = parameter_file_state(); state != ParameterFileState::record) {
    refuse_directory(state);
    return 1;
  }
  load_settings();
  set_help_file_name(module.help_file_name);
  show_help(0);
  fill_shared_field_numbers();

  const int16_t code = function_code_of(args.argc >= 3 ? args.argv[2] : "");
  if (const FunctionEntry* entry = find_function(module.functions, code); entry && entry->run) {
    running_args = &args;
    entry->run();
    running_args = nullptr;
  }

  show_help(-1);
  char command[160];
  build_reply_command(module, args, command, sizeof command);
  const int16_t failure = restart_shell(kShellProgram, command);
  if (failure != 0 && module.reply_form == ReplyForm::request_and_code) write_start_message();
  return 0;
}

}  // namespace vrn
