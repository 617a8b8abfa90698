#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/agency_simulator.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace vardbro::testing {

// Everything a clinic has, for tests of the real vardbro over HTTP, in a
// fresh directory:
// - the registry file: the agency settings pointing at the simulator, the
//   command port and the status page (on the loopback only), the FK release, organisation slot 1 for the demo clinic
//   (556677-8899) with its database and certificate;
// - a test PKI made by vardbro-fksim, the clinic certificate in the store MY
//   under the certificate root, and vardbro-fksim serving on free ports;
// - a fresh copy of the demo clinic's practice database
//   (tests/fixtures/demo_clinic.sql);
// - vardbro in application mode with its temporary and log directory,
//   started and waited for until its command server answers.
// Construction throws std::runtime_error when a part does not come up.
class Installation {
 public:
  static constexpr const char* kOrganisationNumber = "556677-8899";
  // The action host both the registry and the simulator are given.
  static constexpr const char* kActionHost = "https://tanden.test";

  struct Options {
    int fkRelease = 5;  // \FKVersion CurrentVersion: 4 (the v3 messages) or 5 (v4)
    // Added to the program's environment at every start
    // ({"VARDBRO_TICK_MILLISECONDS", "200"}).
    std::map<std::string, std::string> environment;
    // The program's scheduler does no normal work (its interval is made very
    // long): for suites that run the batch work themselves, in this process.
    bool schedulerIdle = false;
  };

  explicit Installation(const Options& options);
  Installation() : Installation(Options{}) {}
  // Stops the program (as Stop does) and the simulator, drops the database.
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // Between tests: the demo clinic's rows as they were at the start, the
  // simulator without script, queues or received requests, the FK release of
  // the options, and the logs read from here on (LogSinceReset).
  void Reset();

  // One command over plain HTTP GET ("Get_Version", "Submit_Claim_Kundkorg,orgnr=…"),
  // and in the encrypted "/@LB3@" form with the default command key. The
  // reply as UTF-8. Throws std::runtime_error when no HTTP answer comes, when
  // its status is not 200, or when an encrypted command gets a reply that
  // cannot be decrypted.
  std::string Send(const std::string& command) const;
  std::string SendEncrypted(const std::string& command) const;
  // A command of the demo clinic as its applications write it: the name,
  // orgnr, the parameters in order, dbconnection and, last, the connection
  // string: ClinicCommand("Submit_Claim_Kundkorg", {{"kundkorgnr", "4001"},
  // {"prislistetyp", "2"}}).
  std::string ClinicCommand(const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& parameters) const;
  // "Set_FKRelease,newversion=N"; throws unless the program then runs N.
  void SetFKRelease(int release) const;

  // The demo clinic's database.
  TestDatabase& Database() { return *database_; }
  // Its connection string as the clinic applications send it last in a
  // command ("connectionstring=…") and as organisation slot 1 holds it: the
  // ODBC string with the Data Source and Initial Catalog items of a client's
  // string too, which name the database when the program matches a
  // command's string with the slot (the driver ignores them).
  std::string ConnectionString() const;
  // The value of a one-row, one-column query (empty for NULL); the first row
  // of a query by column name (lower case; throws when there is none); every
  // row; statements that return nothing.
  std::string Value(const std::string& query) const;
  std::map<std::string, std::string> Row(const std::string& query) const;
  std::vector<std::map<std::string, std::string>> Rows(const std::string& query) const;
  void Execute(const std::string& statements) const;

  AgencySimulator& Simulator() { return *simulator_; }
  Program& Process() { return *program_; }
  int CommandPort() const { return commandPort_; }
  // The status page's port (on the loopback), free when the installation was made.
  int StatusPort() const { return statusPort_; }

  std::filesystem::path Registry() const { return directory_ / "etc" / "vardbro.reg"; }
  std::string ReadSetting(const std::string& subkey, const std::string& name) const;
  void WriteSetting(const std::string& subkey, const std::string& name, const std::string& value) const;

  std::filesystem::path LogDir() const { return Temp() / "NV_Vardbro_LoggDir"; }
  // Today's log file of the prefix ("GeneralError_"); empty when there is none.
  std::string Log(const std::string& prefix) const;
  // What it got since the last Reset (or the start).
  std::string LogSinceReset(const std::string& prefix) const;

  // Ends the program with SIGTERM and gives its exit code (nullopt when it
  // did not end within 30 s); Process() keeps its output. Start brings it
  // up again on the same installation, with `environment` added to the
  // options' for this start ({"VARDBRO_FAIL_POINT", "answer-kept"}), and
  // waits until it serves.
  std::optional<int> Stop();
  void Start(const std::map<std::string, std::string>& environment = {});
  // Starts it as Start does without waiting: for a start meant to end on its
  // own (killed at a fail point), awaited with Process().WaitForExit.
  void Launch(const std::map<std::string, std::string>& environment = {});

 private:
  std::filesystem::path Temp() const { return directory_ / "tmp"; }
  void WriteRegistry(const Options& options) const;
  void InstallClinicCertificate() const;

  TempDir directory_;
  Options options_;
  std::unique_ptr<AgencySimulator> simulator_;
  std::unique_ptr<TestDatabase> database_;
  int commandPort_ = 0;
  int statusPort_ = 0;
  std::unique_ptr<Program> program_;
  std::map<std::string, std::uintmax_t> logMarks_;  // file name → size at the last Reset
};

// A suite whose tests share one installation, made before its first test and
// taken down after its last (failing the suite when the program does not end
// cleanly, an AddressSanitizer report for one); every test starts from Reset.
// A suite for release 4 derives and hides SetUpTestSuite:
//   static void SetUpTestSuite() { StartInstallation({.fkRelease = 4, .environment = {}}); }
class InstallationSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartInstallation({}); }
  static void TearDownTestSuite();
  static void StartInstallation(const Installation::Options& options);
  void SetUp() override;

  static inline Installation* sharedInstallation = nullptr;

 private:
  static inline std::string startFailure;
};

}  // namespace vardbro::testing
