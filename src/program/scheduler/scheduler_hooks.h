#pragma once

#include <functional>
#include <string>

namespace vardbro {

// The work a scheduler tick runs, one hook per step, given by the layers
// above the host. A hook that is not given is not run. Each hook reports its
// own failures; an exception that still escapes ends the tick's work.
struct SchedulerHooks {
  std::function<void()> quickFetch;         // message fetch, quick run
  std::function<void()> fullFetch;          // message fetch, normal run
  std::function<void()> claimHeads;         // claim heads not yet processed
  std::function<void()> preAssessments;     // pre-assessment batch
  std::function<void()> preAssessmentsStb;  // pre-assessment batch, special dental care
  std::function<void()> statisticalVisits;  // statistical-visit batch
  // The external patient lists in this directory (with a trailing "/").
  std::function<void(const std::string& directory)> vemlaImport;
  std::function<void()> dailyPatientCheck;  // entitlements of all organisations' patients
  // The update check, forced or when due; true when a new executable is in
  // place and waits for the restart.
  std::function<bool(bool forcecheck)> updateProgram;
  // Not a tick's: the tray window's connectivity test; its reply line.
  std::function<std::string()> checkConnection;
};

}  // namespace vardbro
