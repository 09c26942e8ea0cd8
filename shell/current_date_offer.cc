// The offer to move the current date forward to the latest trading day.
#include "shell/current_date_offer.h"

#include <cstdio>
#include <cstring>

#include "shell/parameter_file.h"
#include "shell/shell_dialogs.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/parameter_record.h"

namespace vrn::shell {

bool offer_current_date_forward() {
  const DayNumber latest = latest_trading_day();
  if (settings.current_date >= latest) return false;
  char current_text[16], latest_text[16];
  std::snprintf(current_text, sizeof current_text, "%s", format_date(settings.current_date));
  std::snprintf(latest_text, sizeof latest_text, "%s", format_date(latest));
  char text[80], question[80];
  std::snprintf(text, sizeof text, "The current date is %s; the latest trading day is %s.",
                current_text, latest_text);
  std::snprintf(question, sizeof question, "Move the current date forward to %s  Y/N?",
                latest_text);
  if (!ask_question(" CURRENT DATE ", text, question)) return false;

  uint8_t record[kParameterRecordSize];
  if (read_parameter_record(record, false) != 0) return false;
  put_current_date(record, latest);
  if (write_parameter_record(record) != 0) return false;
  settings.current_date = latest;
  return true;
}

}  // namespace vrn::shell
