/*
 * Runs a whole installation for end-to-end tests: an agency simulator with its PKI, the clinic
 * certificate in a certificate store, a demo clinic database, a registry pointing the program at
 * all of them, and the program itself on free ports. The constructor does these in that order,
 * since the registry needs the simulator's endpoint and serial and the database's connection
 * string, and Start needs the registry. Send and SendEncrypted talk to the command server over
 * HTTP, while Value, Rows and Execute reach the database directly. Reset restores the database and
 * simulator and marks each log's current length, from which LogSinceReset reads.
 */
#include "support/installation.h"

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "cli/command_request.h"
#include "command/command_cipher.h"
#include "command/command_key.h"
#include "host/registry/registry_store.h"
#include "host/registry/settings.h"
#include "support/data_module_harness.h"
#include "support/free_port.h"
#include "util/clean_id.h"
#include "util/clock.h"
#include "util/encoding.h"

namespace vardbro::testing {

namespace {

using namespace std::chrono_literals;

// How long Start keeps polling for the program to answer.
constexpr auto kStartLimit = std::chrono::seconds(60);
// A command may wait for the agency (the transport's own limit is two minutes).
constexpr time_t kCommandSeconds = 180;

// The subkey starts with a backslash, as in "\\Tanden", and follows the hive and kProductKey.
std::string ProductKey(const std::string& subkey) { return "HKEY_LOCAL_MACHINE\\" + std::string(kProductKey) + subkey; }

std::string LowerCase(std::string text) {
  // Going through unsigned char gives tolower a valid value for bytes above 0x7F.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string LogFileName(const std::string& prefix) {
  // Named by prefix and the system clock's local date, unlike ExchangeHarness, which uses its
  // manual clock.
  return prefix + FormatCompactDate(Clock::System().LocalNow()) + ".log";
}

// Built once on first use and shared by every encrypted send.
const CommandCipher& DefaultCipher() {
  static const CommandCipher kCipher(DefaultCommandKey());
  return kCipher;
}

// The body of the command server's answer to GET `target` (`command` names
// it in errors).
std::string ReplyBody(int port, const std::string& target, const std::string& command) {
  httplib::Client client("127.0.0.1", port);
  client.set_url_encode(false);  // the target is percent-encoded already
  // The read timeout of kCommandSeconds lies above the transport's two-minute limit, so a command
  // waiting on the agency is not cut off here first.
  client.set_read_timeout(kCommandSeconds, 0);
  const httplib::Result result = client.Get(target.c_str());
  // No result means no HTTP exchange took place at all; Start catches this exception to keep
  // polling.
  if (!result) throw std::runtime_error("no answer to " + command + ": " + httplib::to_string(result.error()));
  // Any status but 200 throws; the body is then not returned.
  if (result->status != 200) {
    throw std::runtime_error("HTTP status " + std::to_string(result->status) + " for " + command);
  }
  return result->body;
}

}  // namespace

Installation::Installation(const Options& options) : options_(options) {
  // Temp and the registry's directory must exist before the registry is written and the program
  // runs.
  std::filesystem::create_directories(Temp());
  std::filesystem::create_directories(Registry().parent_path());
  // The action host given here is the same one written to the registry below.
  simulator_ = std::make_unique<AgencySimulator>(VARDBRO_INSTALLATION_FKSIM, directory_ / "agency",
                                                 AgencySimulator::Options{.actionHost = kActionHost});
  // Reads the simulator's PKI, so it must come after the simulator.
  InstallClinicCertificate();
  database_ = DemoClinicDatabase();
  // Both ports are picked before WriteRegistry records them; they are free only at the moment of
  // picking, not reserved.
  commandPort_ = FreeTcpPort();
  statusPort_ = FreeTcpPort();
  WriteRegistry(options);
  Start();
}

Installation::~Installation() {
  // program_ is null after a failed Start, and a Pid at or below zero means the process was
  // already awaited.
  if (program_ && program_->Pid() > 0) Stop();
}

void Installation::InstallClinicCertificate() const {
  const auto store = directory_ / "certs" / "MY";
  std::filesystem::create_directories(store);
  // The certificate and its key go into one PEM file, readable and writable by the owner only.
  WriteFile(store / "clinic.pem",
            ReadFile(simulator_->Pki() / "clinic.pem") + ReadFile(simulator_->Pki() / "clinic-key.pem"));
  std::filesystem::permissions(store / "clinic.pem",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

void Installation::WriteRegistry(const Options& options) const {
  // Each entry is a subkey, a value name and a value, written under the product key in this order.
  const std::vector<std::tuple<std::string, std::string, std::string>> settings = {
      {"\\Tanden", "ActionHost", kActionHost},
      {"\\Tanden", "InternetAddress", simulator_->Endpoint()},
      {"\\Tanden", "ServerCAFile", (simulator_->Pki() / "ca.pem").string()},
      {"\\Tanden", "CertificateRoot", (directory_ / "certs").string()},
      {"\\Certifikat", "DefaultFKCertificate", simulator_->Serial()},
      {"\\Port", "TcpIPPort", std::to_string(commandPort_)},
      // Its clients are on this machine; nothing of it shows on the network.
      {"\\Port", "BindAddress", "127.0.0.1"},
      {"\\Status", "Port", std::to_string(statusPort_)},
      // Settled: no switch to a next release is scheduled.
      {"\\FKVersion", "CurrentVersion", std::to_string(options.fkRelease)},
      {"\\FKVersion", "Version_5_Set", "1"},
      {"\\FKVersion", "NextVersionDate", ""},
      {"\\Organisation\\OrgNr1", "OrganisationsNr", kOrganisationNumber},
      {"\\Organisation\\OrgNr1\\Certifikat", "DefaultFKCertificate", simulator_->Serial()},
      {"\\Organisation\\OrgNr1\\DataProvider", "ConnectionString", ConnectionString()},
  };
  for (const auto& [subkey, name, value] : settings) WriteSetting(subkey, name, value);
  // Only with schedulerIdle is GetMessageIntervall written; otherwise whatever the program does
  // without it stands.
  if (options.schedulerIdle) WriteSetting("\\Timers", "GetMessageIntervall", "100000");
}

std::string Installation::ReadSetting(const std::string& subkey, const std::string& name) const {
  // A missing value reads as an empty string, so absent and empty look alike.
  return RegistryStore(Registry()).ReadText(ProductKey(subkey), name).value_or("");
}

void Installation::WriteSetting(const std::string& subkey, const std::string& name, const std::string& value) const {
  RegistryStore store(Registry());
  // The registry file is opened anew for each write; a refused write throws with the store's
  // error.
  if (!store.WriteString(ProductKey(subkey), name, value)) {
    throw std::runtime_error("cannot write " + subkey + " " + name + ": " + store.LastError());
  }
}

void Installation::Launch(const std::map<std::string, std::string>& environment) {
  std::filesystem::create_directories(directory_ / "out");
  std::map<std::string, std::string> programEnvironment = environment;
  // map::insert keeps keys already present, so the caller's `environment` wins over
  // options_.environment, and both win over the TMPDIR and VARDBRO_REGISTRY entries below.
  programEnvironment.insert(options_.environment.begin(), options_.environment.end());
  programEnvironment.insert({{"TMPDIR", Temp().string()}, {"VARDBRO_REGISTRY", ""}});
  // The program gets the registry file on its command line, and the out directory made above is
  // handed to Program as well.
  program_ = std::make_unique<Program>(VARDBRO_INSTALLATION_PROGRAM,
                                       std::vector<std::string>{"--registry", Registry().string()}, programEnvironment,
                                       directory_ / "out");
}

void Installation::Start(const std::map<std::string, std::string>& environment) {
  Launch(environment);
  std::optional<int> ended;
  const bool serving = WaitUntil(
      [&] {
        // Each poll first checks with no wait whether the program has exited, which ends the wait
        // at once; otherwise it tries Check_Connection.
        ended = program_->WaitForExit(0ms);
        if (ended) return true;
        try {
          return Send("Check_Connection") == "OK:";
        } catch (const std::runtime_error&) {
          // A command server not yet listening counts as not yet serving, not as a failure.
          return false;
        }
      },
      kStartLimit);
  // WaitUntil also returns true when the program ended, so `ended` is checked separately.
  if (!serving || ended) {
    const std::string stderrText = program_->Stderr();
    // Stderr is read before the program is dropped, so a failed Start leaves no process for the
    // destructor.
    program_.reset();
    throw std::runtime_error(ended ? "vardbro ended at start with " + std::to_string(*ended) + ": " + stderrText
                                   : "vardbro's command server does not answer on port " +
                                         std::to_string(commandPort_) + ": " + stderrText);
  }
}

std::optional<int> Installation::Stop() {
  // Returns what WaitForExit gives within 30 seconds of SIGTERM, or nullopt when the process was
  // already awaited.
  if (program_->Pid() <= 0) return std::nullopt;  // it has ended and been awaited
  program_->Signal(SIGTERM);
  return program_->WaitForExit(30s);
}

void Installation::Reset() {
  // Database and simulator first, then the release set through the command server, so the program
  // must be serving here.
  database_->Restore();
  simulator_->Reset();
  SetFKRelease(options_.fkRelease);
  // Each log file's present size is recorded; LogSinceReset skips that many bytes, and files made
  // later have no mark and are read whole.
  logMarks_.clear();
  if (std::filesystem::exists(LogDir())) {
    for (const auto& entry : std::filesystem::directory_iterator(LogDir())) {
      logMarks_[entry.path().filename().string()] = entry.file_size();
    }
  }
}

std::string Installation::Send(const std::string& command) const {
  // Replies come as Latin-1 and are returned as UTF-8.
  return Latin1ToUtf8(ReplyBody(commandPort_, PlainRequestTarget(command), command));
}

std::string Installation::SendEncrypted(const std::string& command) const {
  const std::string body = ReplyBody(commandPort_, EncryptedRequestTarget(DefaultCipher(), command), command);
  // A plain reply to an encrypted command throws instead of being passed through.
  if (!IsEncryptedReply(body)) {
    throw std::runtime_error("the reply to the encrypted " + command + " is plain: " + Latin1ToUtf8(body));
  }
  std::optional<std::string> plain = DecryptReply(DefaultCipher(), body);
  if (!plain) throw std::runtime_error("the reply to the encrypted " + command + " cannot be decrypted");
  return *plain;
}

std::string Installation::ClinicCommand(const std::string& name,
                                        const std::vector<std::pair<std::string, std::string>>& parameters) const {
  // With name X and parameter a=1 this gives X,orgnr=<cleaned
  // number>,a=1,dbconnection=x,connectionstring=<ConnectionString()>.
  std::string command = name + ",orgnr=" + CleanId(kOrganisationNumber);
  for (const auto& [parameter, value] : parameters) command += "," + parameter + "=" + value;
  return command + ",dbconnection=x,connectionstring=" + ConnectionString();
}

void Installation::SetFKRelease(int release) const {
  const std::string reply = Send("Set_FKRelease,newversion=" + std::to_string(release));
  // The program must answer "OK:" with the number, as in OK:5 for release 5.
  if (reply != "OK:" + std::to_string(release)) {
    throw std::runtime_error("release " + std::to_string(release) + " not set: " + reply);
  }
}

std::string Installation::ConnectionString() const {
  // Data Source and Initial Catalog are added to the test database's own string; the registry and
  // ClinicCommand carry this same string.
  return database_->ConnectionString() + "Data Source=127.0.0.1;Initial Catalog=" + database_->Name() + ";";
}

std::string Installation::Value(const std::string& query) const { return database_->Scalar(query); }

std::vector<std::map<std::string, std::string>> Installation::Rows(const std::string& query) const {
  const StatementResult result = database_->Query(query);
  std::vector<std::map<std::string, std::string>> rows;
  for (const ResultRow& values : result.rows) {
    std::map<std::string, std::string>& row = rows.emplace_back();
    // Column names are lowercased as keys, so lookups are lowercase whatever case the query used;
    // of two columns with one name, the last one's value stays.
    for (size_t i = 0; i < result.columns.size(); ++i) row[LowerCase(result.columns[i].name)] = values[i].AsString();
  }
  return rows;
}

std::map<std::string, std::string> Installation::Row(const std::string& query) const {
  std::vector<std::map<std::string, std::string>> rows = Rows(query);
  // Only the first row is returned; further rows are ignored.
  if (rows.empty()) throw std::runtime_error("no row from: " + query);
  return rows.front();
}

void Installation::Execute(const std::string& statements) const { database_->Execute(statements); }

std::string Installation::Log(const std::string& prefix) const { return ReadFile(LogDir() / LogFileName(prefix)); }

std::string Installation::LogSinceReset(const std::string& prefix) const {
  const std::string name = LogFileName(prefix);
  const std::string text = ReadFile(LogDir() / name);
  const auto mark = logMarks_.find(name);
  // A mark beyond the current length, as after a truncated log, gives an empty string rather than
  // a throw.
  return mark == logMarks_.end() ? text : text.substr(std::min<size_t>(mark->second, text.size()));
}

void InstallationSuite::StartInstallation(const Installation::Options& options) {
  try {
    // A failure is kept in startFailure rather than thrown, so each test's SetUp can report it.
    sharedInstallation = new Installation(options);
  } catch (const std::exception& error) {
    startFailure = error.what();
  }
}

void InstallationSuite::TearDownTestSuite() {
  startFailure.clear();
  if (sharedInstallation == nullptr) return;
  const std::optional<int> code = sharedInstallation->Stop();
  // A timeout (nullopt) or a nonzero code fails with the program's stderr, but the installation is
  // deleted either way.
  EXPECT_EQ(code, 0) << "vardbro did not end cleanly:\n" << sharedInstallation->Process().Stderr();
  delete sharedInstallation;
  sharedInstallation = nullptr;
}

void InstallationSuite::SetUp() {
  // Stops each test when the installation never came up; otherwise Reset gives the test a restored
  // database, simulator and release.
  ASSERT_NE(sharedInstallation, nullptr) << "the installation did not come up: " << startFailure;
  sharedInstallation->Reset();
}

}  // namespace vardbro::testing
