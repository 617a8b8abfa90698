#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "command/certificate_password.h"
#include "command/command_front_end.h"
#include "inbound/claim_heads.h"
#include "inbound/message_fetch.h"
#include "operations/agency_operations.h"
#include "operations/connectivity/connectivity_tests.h"
#include "operations/patient/daily_patient_check.h"
#include "operations/patient/patient_list_import.h"
#include "operations/preassessment/pre_assessment_run.h"
#include "operations/preassessment/stb_pre_assessment_run.h"
#include "operations/statistics/statistical_visits.h"
#include "program/scheduler/scheduler.h"
#include "program/service/check_db_command.h"
#include "program/service/program_entry.h"
#include "program/status/status_gathering.h"
#include "program/status/status_server.h"
#include "program/tray/desktop/qt_desktop.h"
#include "program/update/self_update.h"
#include "tanden/transport/tanden_transport.h"
#include "util/allocator_upkeep.h"
#include "util/text.h"

namespace {

// VARDBRO_TICK_MILLISECONDS shortens the scheduler's tick for the end-to-end
// tests of the fetch; an installation leaves it unset.
vardbro::SchedulerOptions ReadSchedulerOptions(vardbro::ServiceModule& module) {
  vardbro::SchedulerOptions options;
  const char* tick = std::getenv("VARDBRO_TICK_MILLISECONDS");
  if (tick == nullptr || *tick == '\0') return options;
  if (const auto milliseconds = vardbro::ParseInteger(tick); milliseconds && *milliseconds > 0) {
    options.tickPeriod = std::chrono::milliseconds(*milliseconds);
  } else {
    module.LogError(std::string("VARDBRO_TICK_MILLISECONDS is no positive number of milliseconds: ") + tick +
                        "; the scheduler ticks every " + std::to_string(options.tickPeriod.count()) + " ms",
                    "GeneralError_", 0);
  }
  return options;
}

// The engine above the host: the command front end the clinic applications
// talk to, the connection to FK that the agency operations share, and the
// scheduler's work on it. "Vardbro aktiv" opens the command server and then
// starts the scheduler; clearing it stops them in the reverse order. The
// status page is served all the while.
class Engine final : public vardbro::ServingSwitch {
 public:
  explicit Engine(vardbro::ServiceModule& module)
      : module_(module),
        commands_(module),
        agency_(
            vardbro::ReadTransportSettings(),
            [this](std::string_view passwd) { return vardbro::DecodeCertificatePassword(commands_.Cipher(), passwd); },
            module.Reporting()),
        scheduler_(module, SchedulerWork(), std::make_unique<vardbro::ProcessRestarts>(module),
                   ReadSchedulerOptions(module)) {
    agency_.SelectTandenEndpoint(module.UseSjunet());
    vardbro::RegisterAgencyOperations(commands_.Handlers(), services_);
    vardbro::RegisterInboundOperations(commands_.Handlers(), services_);
    module.SetServerListeningProbe([this] { return commands_.Server().IsListening(); });
    module.SetAgencyEndpointProbe([this] { return agency_.TandenEndpoint(); });
    module.SetTrayWork(scheduler_);
    status_.Open();
  }

  void StartServing() override {
    commands_.StartServing();
    scheduler_.StartServing();
  }
  void StopServing() override {
    scheduler_.StopServing();
    commands_.StopServing();
  }

 private:
  // The tick's work: the fetch runs, the stored claim answers, the batch
  // runs and the daily patient work.
  vardbro::SchedulerHooks SchedulerWork() {
    vardbro::SchedulerHooks hooks;
    hooks.quickFetch = [this] { vardbro::FetchAllMessages(services_, vardbro::FetchMode::Quick); };
    hooks.fullFetch = [this] { vardbro::FetchAllMessages(services_, vardbro::FetchMode::Full); };
    hooks.claimHeads = [this] { vardbro::ProcessClaimHead(services_); };
    hooks.preAssessments = [this] {
      vardbro::CommandContext context;
      vardbro::RunPreAssessments(services_, context);
    };
    hooks.preAssessmentsStb = [this] { vardbro::RunStbPreAssessments(services_); };
    hooks.statisticalVisits = [this] { vardbro::SendStatisticalVisits(services_); };
    hooks.vemlaImport = [this](const std::string& directory) { vardbro::ImportPatientLists(services_, directory); };
    hooks.dailyPatientCheck = [this] { vardbro::CheckPatientsDaily(services_); };
    hooks.updateProgram = [this](bool forcecheck) { return update_.UpdateProgram2(forcecheck); };
    hooks.checkConnection = [this] {
      vardbro::CommandContext context;
      return vardbro::CheckConnection(services_, context).WireText();
    };
    return hooks;
  }

  vardbro::ServiceModule& module_;
  vardbro::CommandFrontEnd commands_;
  vardbro::TandenTransport agency_;
  // Service mode has no desktop to ask an operator on; a question counts as No.
  const vardbro::AgencyServices services_{
      {module_.Reporting(), module_.ProgramClock(), module_.ProgramVersion(), module_.DataLinkDirectory(), {}},
      agency_,
      commands_.Cipher(),
      [this] { return module_.FKRelease(); }};
  vardbro::SelfUpdate update_{
      module_.Reporting(), module_.ProgramClock(), {module_.AppDir(), module_.ApplicationExeName()}};
  // It is stopped, and its tick has ended, before the rest goes.
  vardbro::Scheduler scheduler_;
  // Open from the start to the end of the program, whether "Vardbro aktiv"
  // is ticked or not; closed first.
  vardbro::StatusGatherer statusGatherer_{module_};
  vardbro::StatusServer status_{module_.Reporting(), [this] { return statusGatherer_.Gather(); }};
};

vardbro::EngineParts MakeEngineParts(vardbro::ServiceModule& module) {
  vardbro::EngineParts parts;
  parts.push_back(std::make_unique<Engine>(module));
  return parts;
}

}  // namespace

// Few arenas: the command workers mostly wait for the database and the
// agency, so they seldom meet in malloc.
constexpr int kAllocatorArenas = 4;

int main(int argc, char** argv) {
  vardbro::LimitAllocatorArenas(kAllocatorArenas);
  if (vardbro::IsCheckDbCommand(argc, argv)) return vardbro::RunCheckDbCommand(argc, argv);
  return vardbro::RunVardbro(argc, argv, MakeEngineParts, vardbro::OpenQtDesktop);
}
