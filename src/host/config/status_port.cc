/*
 * Reads the status page port and bind address from \Status. Missing values keep their defaults,
 * and an unusable port also adds an error line. DescribeStatusPort formats the port for the
 * settings report.
 */
#include "host/config/status_port.h"

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

StatusPortSettings ReadStatusPortSettings() {
  StatusPortSettings settings;
  const std::string port = ReadSetting("\\Status", "Port");
  // A blank Port keeps 8081 silently. A value like "70000" or "abc" also keeps 8081 but records an
  // error; 0 is accepted and turns the page off.
  if (!Trim(port).empty()) {
    const std::optional<int32_t> value = ParseInteger(port);
    if (value && *value >= 0 && *value <= 65535) {
      settings.port = *value;
    } else {
      settings.errors.push_back("\\Status Port \"" + port + "\" is no TCP port from 0 (off) to 65535; " +
                                std::to_string(StatusPortSettings::kDefaultPort) + " is used");
    }
  }
  const std::string bindAddress(Trim(ReadSetting("\\Status", "BindAddress")));
  if (!bindAddress.empty()) settings.bindAddress = bindAddress;
  return settings;
}

std::string DescribeStatusPort(const StatusPortSettings& settings) {
  return settings.Enabled() ? std::to_string(settings.port) : "0 (status page off)";
}

}  // namespace vardbro
