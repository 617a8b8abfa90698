/*
 * Reads the command server's \Port settings from the registry. The port falls back to 8080 when it
 * is no whole number. The two limits are range-checked, and an unusable one is replaced by its
 * default and described in the settings' errors.
 */
#include "host/config/command_port.h"

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

// A limit outside [low, high] would either lock every client out or undo the
// limit; it is reported and the default holds.
int ReadLimit(const char* name, int low, int high, int fallback, std::vector<std::string>& errors) {
  const std::string text = ReadSetting("\\Port", name);
  // A blank setting is no error: the default applies without a report.
  if (Trim(text).empty()) return fallback;
  const std::optional<int32_t> value = ParseInteger(text);
  if (value && *value >= low && *value <= high) return *value;
  // For example, "0" for MaxConnectionsPerClient reports that it is no whole number from 1 to 256
  // and that 32 is used.
  errors.push_back("\\Port " + std::string(name) + " \"" + text + "\" is no whole number from " + std::to_string(low) +
                   " to " + std::to_string(high) + "; " + std::to_string(fallback) + " is used");
  return fallback;
}

}  // namespace

// ParseInteger accepts " 8081 " with spaces, while "80a0" or an empty text fall back to 8080; no
// range is checked here.
int ReadTcpIPPort() { return ParseInteger(ReadSetting("\\Port", "TcpIPPort")).value_or(8080); }

CommandPortSettings ReadCommandPortSettings() {
  CommandPortSettings settings;
  settings.port = ReadTcpIPPort();
  settings.bindAddress = std::string(Trim(ReadSetting("\\Port", "BindAddress")));
  settings.allowedClients = ReadSetting("\\Port", "AllowedClients");
  settings.maxConnectionsPerClient = ReadLimit("MaxConnectionsPerClient", 1, 256,
                                               CommandPortSettings::kDefaultMaxConnectionsPerClient, settings.errors);
  settings.requestDeadlineSeconds = ReadLimit("RequestDeadlineSeconds", 1, 3600,
                                              CommandPortSettings::kDefaultRequestDeadlineSeconds, settings.errors);
  return settings;
}

}  // namespace vardbro
