// Start lines and replies of the shell.
#include "shell/launch_exchange.h"

#include <cstring>
#include <string>

#include "host/shell_services.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/frame/launch_line.h"
#include "vrnlib/frame/module_main.h"

namespace vrn::shell {

int16_t build_start_line(int16_t code, char* out, int16_t out_size, std::string_view extra) {
  char now[16] = {};
  if (clock_time_text(now, 5) != 0 || std::strlen(now) != 8) std::strcpy(now, "00000000");
  // Text: the code and HHMMSS.  Key: the last five clock digits (minute
  // units, seconds, hundredths), so that consecutive starts differ.
  std::string text = std::to_string(code) + " " + std::string(now, 6);
  if (!extra.empty()) text += " " + std::string(extra);
  const char* key = now + 3;
  host::set_environment_value(kLaunchKeyVariable, std::string(key, kReplyKeyPrefixLength));
  return encode_launch_line("T ", text.c_str(), key, out, out_size);
}

ReplyCheck check_reply(std::string_view command_tail) {
  ReplyCheck check;
  const DecodedLaunchLine reply = decode_launch_tail(command_tail);
  if (!reply.valid || reply.line[0] != 'T') return check;
  check.code = function_code_of(reply.line + 2);
  const std::string sent = host::environment_value(kLaunchKeyVariable);
  check.recognised = sent.size() == static_cast<size_t>(kReplyKeyPrefixLength) &&
                     std::strncmp(reply.key, sent.c_str(), kReplyKeyPrefixLength) == 0;
  return check;
}

}  // namespace vrn::shell
