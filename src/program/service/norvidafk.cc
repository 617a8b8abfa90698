/*
 * Builds the process-wide service module. The constructor reads the registry settings, settles the
 * FK release, sets up logging, reports early problems, writes the start event and logs the current
 * settings, in that order. CreateForm later makes the tray window's model, wires in the serving
 * switches, tray work and probes registered before it, and routes the reporting's messages into
 * it. ServiceStop undoes this wiring, and the mutex lets other threads read the model while it is
 * being swapped out.
 */
#include "program/service/norvidafk.h"

#include <clocale>
#include <exception>
#include <vector>

#include "host/config/data_link_file.h"
#include "host/config/fk_release.h"
#include "host/config/settings_report.h"
#include "host/config/status_port.h"
#include "host/registry/settings.h"
#include "program/service/program_version.h"
#include "program/service/stop_service_and_exit.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The command server answers on this port until it has read \Port TcpIPPort
// when it opens, so this is what the settings report shows.
constexpr int kBuiltInCommandPort = 8080;

// Empty stays empty, so an unset path never becomes "/"; "/srv/vemla" becomes "/srv/vemla/", while
// "/srv/vemla/" stays as it is.
std::string WithTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

}  // namespace

ServiceModule::ServiceModule(Environment environment)
    : clock_(*environment.clock),
      runningAsService_(environment.runningAsService),
      registryFile_(environment.registryFile),
      reporting_(std::move(environment.eventSink), clock_) {
  // Numbers are written with "." whatever the account's locale says.
  std::setlocale(LC_NUMERIC, "C");

  dataLinkDirectory_ = vardbro::DataLinkDirectory(registryFile_);
  // For an executable /opt/vardbro/vardbro this gives "/opt/vardbro/" here and "vardbro" on the
  // next line.
  appDir_ = WithTrailingSlash(environment.executable.parent_path().string());
  applicationExeName_ = environment.executable.filename().string();
  vemlaDirectory_ = WithTrailingSlash(ReadSetting("\\Paths", "Vemla_Path"));
  defaultCertificateSerial_ = ReadSetting("\\Certifikat", "DefaultFKCertificate");
  ReadUseSjunet();

  // The release is settled before the logs exist; its failure is reported
  // once they do, like an unreadable registry file.
  std::vector<std::string> earlyReports;
  fkRelease_ = vardbro::SetFKVersion(clock_, [&](const std::string& text) { earlyReports.push_back(text); });

  reporting_.SetupEventLog(environment.executable);
  reporting_.SetupFileLog();
  // The registry's load problem is inserted at the front, so it is logged before the release's
  // reports.
  if (const auto problem = ProcessRegistry().LoadProblem()) earlyReports.insert(earlyReports.begin(), *problem);
  if (!reporting_.EventLogSetupError().empty()) {
    earlyReports.push_back("The system log cannot be used: " + reporting_.EventLogSetupError());
  }
  // Each early report goes to the GeneralError_ log with category 0, like errors found later on.
  for (const std::string& report : earlyReports) LogError(report, "GeneralError_", 0);

  programVersion_ = ReadVersionInfo();
  // Needs programVersion_, so it must follow ReadVersionInfo; with the event log disabled it
  // writes nothing.
  WriteStartEvent();

  // The agency connection does not ask for revocation lists; the value keeps
  // the setting where existing installations have it.
  RegWriteDWord(RegistryRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                "CertificateRevocation", 0);

  globUdl_ = ReadDataProvider(dataLinkDirectory_);
  timers_ = ReadTimerSettings(clock_);
  LogCurrentSettings();
}

ServiceModule::~ServiceModule() { ServiceStop(); }

void ServiceModule::ReadUseSjunet() {
  // A blank or missing value is written back as FALSE so that the setting exists. After that only
  // the exact text TRUE selects Sjunet, so "true" does not.
  if (Trim(ReadSetting("\\Sjunet", "UseSjunet")).empty()) WriteSetting("\\Sjunet", "UseSjunet", "FALSE");
  useSjunet_ = ReadSetting("\\Sjunet", "UseSjunet") == "TRUE";
}

void ServiceModule::SetFKVersion() {
  // Unlike in the constructor, the logs exist by now, so the release's reports go straight to
  // LogError.
  fkRelease_ = vardbro::SetFKVersion(clock_, [this](const std::string& text) { LogError(text, "GeneralError_", 0); });
}

void ServiceModule::WriteStartEvent() {
  if (!reporting_.EventLogEnabled()) return;
  reporting_.EventLog().LogInfo(
      std::string(runningAsService_ ? "Service started version: " : "Application started version: ") + programVersion_ +
          ", Startupdir: " + appDir_ + ", exe-filename: " + applicationExeName_,
      1);
}

void ServiceModule::LogCurrentSettings() {
  SettingsSnapshot settings;
  settings.globUdl = globUdl_;
  settings.defaultCertificateSerial = defaultCertificateSerial_;
  settings.vemlaDirectory = vemlaDirectory_;
  settings.defaultPort = kBuiltInCommandPort;
  settings.statusPort = DescribeStatusPort(ReadStatusPortSettings());
  settings.timers = timers_;
  settings.categoryFile = reporting_.CategoryFile();
  settings.loggDir = reporting_.LoggDir();
  settings.alwaysLogToFile = reporting_.AlwaysLogToFile();
  settings.eventLogEnabled = reporting_.EventLogEnabled();
  LogError(CurrentSettingsReport(settings), "Settings_", 1);
}

void ServiceModule::LogError(std::string_view text, std::string_view filePrefix, uint16_t category) {
  reporting_.LogError(text, filePrefix, category);
}

void ServiceModule::ServiceStart(EventLoop& loop) {
  try {
    CreateForm(loop, true);
  } catch (const std::exception& error) {
    // A failed creation is logged rather than rethrown, so the service keeps running without a
    // tray window.
    LogError(std::string("Error in CreateForm(TMainform, MainForm):") + error.what(), "GeneralError_", 0);
  }
}

void ServiceModule::CreateMainForm(EventLoop& loop) { CreateForm(loop, false); }

void ServiceModule::CreateForm(EventLoop& loop, bool fromService) {
  // Without an endpoint probe the window shows an empty address.
  const std::string endpoint = agencyEndpoint_ ? agencyEndpoint_() : std::string();
  TrayWindowModel::Environment environment;
  environment.logError = [this](std::string_view text, std::string_view filePrefix) { LogError(text, filePrefix, 0); };
  environment.loggDir = reporting_.LoggDir();
  environment.folderOpener = &folderOpener_;
  environment.stopService = [this] {
    StopServiceAndExit(CurrentProgramFolders(),
                       [this](const std::string& error) { LogError(error, "GeneralError_", 0); });
  };
  auto form = std::make_unique<TrayWindowModel>(loop, TrayWindowModel::Texts{programVersion_, useSjunet_, endpoint},
                                                std::move(environment));
  form->Initialize(fromService);
  {
    // Only the assignment is locked; Initialize ran unlocked on a new model that no other thread
    // could see yet.
    std::lock_guard lock(mainFormMutex_);
    mainForm_ = std::move(form);
  }
  for (ServingSwitch* serving : serving_) mainForm_->AttachServing(*serving);
  if (trayWork_ != nullptr) mainForm_->AttachTrayWork(*trayWork_);
  mainForm_->SetServerListeningProbe(serverListening_);
  // The lambda holds a raw pointer to the model. ServiceStop clears the message list before the
  // model goes, so no line reaches a destroyed model.
  reporting_.SetMessageList([form = mainForm_.get()](std::string line) { form->AddInfo(std::move(line)); });
}

void ServiceModule::AddServing(ServingSwitch& serving) { serving_.push_back(&serving); }

void ServiceModule::SetTrayWork(TrayWork& work) { trayWork_ = &work; }

void ServiceModule::SetServerListeningProbe(std::function<bool()> probe) { serverListening_ = std::move(probe); }

void ServiceModule::SetAgencyEndpointProbe(std::function<std::string()> probe) { agencyEndpoint_ = std::move(probe); }

void ServiceModule::ServiceStop() {
  if (!mainForm_) return;
  reporting_.SetMessageList({});
  // Clearing the active state stops the attached serving switches while the model is still alive.
  mainForm_->SetActive(false);
  std::unique_ptr<TrayWindowModel> going;
  {
    std::lock_guard lock(mainFormMutex_);
    // The model is moved out under the lock but destroyed after it, when going leaves scope, so
    // readers wait only for the swap.
    going = std::move(mainForm_);
  }
}

void ServiceModule::ReadMainForm(const std::function<void(const TrayWindowModel*)>& read) const {
  std::lock_guard lock(mainFormMutex_);
  // The lock is held while read runs, so ServiceStop cannot take the model away during the
  // callback.
  read(mainForm_.get());
}

}  // namespace vardbro
