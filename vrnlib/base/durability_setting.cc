// The package's durability setting in VRN.CFG.
#include "vrnlib/base/durability_setting.h"

#include <string>
#include <string_view>

#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "vrnlib/base/package_change.h"

namespace vrn {

namespace {

constexpr std::string_view kKey = "durability";
// More than any setting file of ours holds; the rest is not read.
constexpr uint32_t kMostConfigBytes = 4096;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value of a "durability=..." line, or false for any other line.
bool durability_line(std::string_view line, std::string_view* value) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != kKey) return false;
  *value = trimmed(line.substr(equals + 1));
  return true;
}

}  // namespace

const char* durability_name(host::Durability durability) {
  return durability == host::Durability::process ? "process" : "power";
}

host::Durability durability_of_config(std::string_view text) {
  host::Durability level = host::Durability::power;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    std::string_view value;
    if (durability_line(line, &value)) level = value == "process" ? host::Durability::process : host::Durability::power;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return level;
}

std::string config_with_durability(std::string_view text, host::Durability durability) {
  const std::string line = std::string(kKey) + "=" + durability_name(durability);
  std::string out;
  bool written = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view old = text.substr(0, end);
    std::string_view value;
    if (durability_line(old, &value)) {
      if (!written) out += line + "\n";
      written = true;
    } else {
      out.append(old);
      out += '\n';
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (!written) out += line + "\n";
  return out;
}

namespace {

// The file's text; false when it is missing or cannot be read.
bool read_config(std::string* text) {
  const int16_t handle = host::dos_open(kPackageConfigName, host::OpenMode::read).handle();
  if (handle < 0) return false;
  std::string bytes(kMostConfigBytes, '\0');
  const host::FileResult got = host::dos_read(handle, bytes.data(), kMostConfigBytes);
  host::dos_close(handle);
  if (!got.ok()) return false;
  bytes.resize(static_cast<size_t>(got.value));
  *text = std::move(bytes);
  return true;
}

}  // namespace

host::Durability read_durability_setting() {
  std::string text;
  return read_config(&text) ? durability_of_config(text) : host::Durability::power;
}

int write_durability_setting(host::Durability durability) {
  std::string text;
  read_config(&text);
  const std::string out = config_with_durability(text, durability);
  PackageChange change;
  change.begin();
  const host::FileResult created = host::dos_create(kPackageConfigName);
  if (!created.ok()) return created.error;
  const int16_t handle = created.handle();
  const host::FileResult written = host::dos_write(handle, out.data(), static_cast<uint32_t>(out.size()));
  const host::FileResult closed = host::dos_close(handle);
  if (!written.ok()) return written.error;
  if (static_cast<size_t>(written.value) != out.size()) return host::kDosErrorNoSpace;
  if (!closed.ok()) return closed.error;
  return change.commit();
}

void apply_durability_setting() { host::set_change_durability(read_durability_setting()); }

}  // namespace vrn
