/*
 * Builds the agency services over an installation's registry: it opens that registry as the
 * process registry, reads the transport settings, lets `adjust` change them, and makes a transport
 * whose certificate passwords are decoded with the default command key. The services use the
 * harness's owner and report the fixed fkRelease.
 */
#include "support/in_process_agency.h"

#include <utility>

#include "command/certificate_password.h"
#include "command/command_key.h"
#include "host/registry/settings.h"
#include "tanden/transport/transport_settings.h"

namespace vardbro::testing {

InProcessAgency::InProcessAgency(const Installation& installation, int fkRelease,
                                 const std::function<void(TransportSettings&)>& adjust)
    : cipher_(DefaultCommandKey()) {
  OpenProcessRegistry(installation.Registry());
  TransportSettings settings = ReadTransportSettings();
  if (adjust) adjust(settings);
  transport_ = std::make_unique<TandenTransport>(
      std::move(settings), [this](std::string_view passwd) { return DecodeCertificatePassword(cipher_, passwd); },
      harness_.Reporting());
  transport_->SelectTandenEndpoint(false);
  services_ = std::make_unique<AgencyServices>(
      AgencyServices{harness_.Owner(), *transport_, cipher_, [fkRelease] { return fkRelease; }});
}

}  // namespace vardbro::testing
