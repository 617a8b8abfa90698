#include "tanden/transport/transport_settings.h"

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The value, or `fallback` when it is absent or blank.
std::string ValueOr(std::string_view name, std::string_view fallback) {
  const std::string value(Trim(ReadSetting(tanden::kTandenSettingsKey, name)));
  return value.empty() ? std::string(fallback) : value;
}

}  // namespace

TransportSettings ReadTransportSettings() {
  TransportSettings settings;
  settings.internetAddress =
      ValueOr("InternetAddress", tanden::ReadTandenHosts().actionHost + std::string(kServicePath));
  settings.sjunetAddress = ValueOr("SjunetAddress", kDefaultSjunetAddress);
  // Only the exact word switches the check off, so that a typing error keeps it on.
  settings.verifyServerCertificate = ReadSetting(tanden::kTandenSettingsKey, "VerifyServerCertificate") != "FALSE";
  settings.serverAuthorityFile = ValueOr("ServerCAFile", "");
  settings.certificateRoot = ValueOr("CertificateRoot", kDefaultCertificateRoot);
  return settings;
}

}  // namespace vardbro
