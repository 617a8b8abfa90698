#pragma once

#include <functional>
#include <memory>

#include "command/command_cipher.h"
#include "operations/exchange/agency_services.h"
#include "support/exchange_harness.h"
#include "support/installation.h"
#include "tanden/transport/tanden_transport.h"
#include "tanden/transport/transport_settings.h"

namespace vardbro::testing {

// The engine's agency services in this process, as the scheduler has them,
// on an installation's registry and agency: for running a batch step (a fetch
// run, the daily patient check) under the test's control, with the
// harness's clock, temporary directory and logs. The program of the
// installation should not run the same work meanwhile.
class InProcessAgency {
 public:
  // `adjust`, when given, changes the transport settings read from the
  // registry (a response time of a second, for one).
  explicit InProcessAgency(const Installation& installation, int fkRelease = 5,
                           const std::function<void(TransportSettings&)>& adjust = {});
  InProcessAgency(const InProcessAgency&) = delete;
  InProcessAgency& operator=(const InProcessAgency&) = delete;

  const AgencyServices& Services() const { return *services_; }
  ExchangeHarness& Harness() { return harness_; }

 private:
  ExchangeHarness harness_;
  CommandCipher cipher_;
  std::unique_ptr<TandenTransport> transport_;
  std::unique_ptr<AgencyServices> services_;
};

}  // namespace vardbro::testing
