#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "command/certificate_password.h"
#include "command/command_front_end.h"
#include "db/check_db.h"
#include "host/scheduler/scheduler.h"
#include "host/service/program_entry.h"
#include "operations/agency_operations.h"
#include "tanden/transport/tanden_transport.h"
#include "util/text.h"

namespace {

// The engine above the host: the command front end the clinic applications
// talk to and the connection to FK that the agency operations share.
// "Vardbro aktiv" opens and closes the command server.
class Engine final : public vardbro::ServingSwitch {
 public:
  explicit Engine(vardbro::Tnorvidafk& module)
      : module_(module),
        commands_(module),
        agency_(vardbro::ReadTransportSettings(),
                [this](std::string_view passwd) { return vardbro::DecodeCertificatePassword(commands_.cipher(), passwd); },
                module.Reporting()) {
    agency_.SelectTandenEndpoint(module.UseSjunet());
    vardbro::RegisterAgencyOperations(commands_.handlers(), services_);
    module.SetServerListeningProbe([this] { return commands_.server().IsListening(); });
    module.SetAgencyEndpointProbe([this] { return agency_.TandenEndpoint(); });
  }

  void StartServing() override { commands_.StartServing(); }
  void StopServing() override { commands_.StopServing(); }

 private:
  vardbro::Tnorvidafk& module_;
  vardbro::CommandFrontEnd commands_;
  vardbro::TandenTransport agency_;
  // Service mode has no desktop to ask an operator on; a question counts as No.
  const vardbro::AgencyServices services_{
      {module_.Reporting(), module_.clock(), module_.ProgramVersion(), module_.DataLinkDirectory(), {}},
      agency_,
      commands_.cipher(),
      [this] { return module_.FKRelease(); }};
};

// VARDBRO_TICK_MILLISECONDS shortens the scheduler's tick for the end-to-end
// tests of the fetch; an installation leaves it unset.
vardbro::SchedulerOptions ReadSchedulerOptions(vardbro::Tnorvidafk& module) {
  vardbro::SchedulerOptions options;
  const char* tick = std::getenv("VARDBRO_TICK_MILLISECONDS");
  if (tick == nullptr || *tick == '\0') return options;
  if (const auto milliseconds = vardbro::ParseInteger(tick); milliseconds && *milliseconds > 0) {
    options.tickPeriod = std::chrono::milliseconds(*milliseconds);
  } else {
    module.Log_Error(std::string("VARDBRO_TICK_MILLISECONDS is no positive number of milliseconds: ") + tick +
                         "; the scheduler ticks every " + std::to_string(options.tickPeriod.count()) + " ms",
                     "GeneralError_", 0);
  }
  return options;
}

vardbro::EngineParts MakeEngineParts(vardbro::Tnorvidafk& module) {
  vardbro::EngineParts parts;
  parts.push_back(std::make_unique<Engine>(module));
  // After the command server, so "Vardbro aktiv" stops the scheduler first.
  // No hook yet: the tick's work joins as the layers that do it are connected.
  parts.push_back(std::make_unique<vardbro::Scheduler>(module, vardbro::SchedulerHooks{},
                                                       std::make_unique<vardbro::ProcessRestarts>(module),
                                                       ReadSchedulerOptions(module)));
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  if (vardbro::IsCheckDbCommand(argc, argv)) return vardbro::RunCheckDbCommand(argc, argv);
  return vardbro::RunVardbro(argc, argv, MakeEngineParts);
}
