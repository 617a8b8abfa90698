/*
 * Reads the two agency hosts from the registry, checks that each is a bare http or https host
 * address, and builds the types namespace and SOAP actions from them. ReadHost falls back to the
 * default only for a blank value; any other value must pass IsHostAddress or the read throws.
 */
#include "tanden/port/tanden_hosts.h"

#include <stdexcept>

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro::tanden {
namespace {

bool IsHostAddress(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (address.starts_with(scheme)) {
      const std::string_view host = address.substr(scheme.size());
      // Anything after the host, even a single "/", counts as a path and fails; a port such as
      // ":8443" passes.
      return !host.empty() && host.find_first_of("/?# ") == std::string_view::npos;
    }
  }
  return false;
}

std::string ReadHost(std::string_view valueName, std::string_view defaultHost) {
  const std::string setting = ReadSetting(kTandenSettingsKey, valueName);
  std::string_view host = Trim(setting);
  if (host.empty()) return std::string(defaultHost);
  while (host.ends_with('/')) host.remove_suffix(1);
  if (!IsHostAddress(host)) {
    throw std::runtime_error("The registry value " + std::string(kTandenSettingsKey) + " " + std::string(valueName) +
                             " \"" + std::string(host) + "\" is not an http or https address of a host");
  }
  return std::string(host);
}

}  // namespace

std::string TandenHosts::TypesNamespace() const { return schemaHost + std::string(kTypesNamespacePath); }

std::string TandenHosts::SoapAction(const TandenOperation& operation) const {
  if (operation.actionPath.empty()) return {};
  return actionHost + std::string(operation.actionPath);
}

TandenHosts ReadTandenHosts() {
  return TandenHosts{ReadHost(kSchemaHostValue, kDefaultSchemaHost), ReadHost(kActionHostValue, kDefaultActionHost)};
}

}  // namespace vardbro::tanden
