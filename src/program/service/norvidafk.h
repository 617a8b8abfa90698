#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_host.h"
#include "host/config/timer_settings.h"
#include "host/logging/event_reporting.h"
#include "program/service/desktop_folder_opener.h"
#include "program/tray/main_form.h"
#include "program/tray/tray_work.h"
#include "util/clock.h"
#include "util/event_loop.h"

namespace vardbro {

// The service module: one per process in both run modes. Creating it runs the
// start-up sequence (settings, release, logging, version, settings report);
// it owns the process-wide state every command and run shares, the reporting
// and the tray window's model.
class ServiceModule final : public CommandHost {
 public:
  struct Environment {
    bool runningAsService = false;
    std::filesystem::path executable;    // the running program, absolute
    std::filesystem::path registryFile;  // the settings file in use
    std::unique_ptr<EventSink> eventSink;
    Clock* clock = &Clock::System();
  };

  // The creation sequence. Each step that can fail reports for itself and
  // lets the creation go on.
  explicit ServiceModule(Environment environment);
  ~ServiceModule() override;
  ServiceModule(const ServiceModule&) = delete;
  ServiceModule& operator=(const ServiceModule&) = delete;

  // Creates the tray window's model on the loop and hands it the message list.
  // Service mode: ServiceStart does this and initialises it as started by the
  // service; application mode: the program entry, as started as application.
  void ServiceStart(EventLoop& loop);
  void CreateMainForm(EventLoop& loop);
  // What "Vardbro aktiv" switches (the command server, the scheduler): each
  // tray window created from now on gets them, in this order. The probe tells
  // the window whether the command server listens.
  void AddServing(ServingSwitch& serving);
  // What the tray window's buttons run (the scheduler); each tray window
  // created from now on gets it.
  void SetTrayWork(TrayWork& work);
  void SetServerListeningProbe(std::function<bool()> probe);
  // The agency endpoint address the tray window shows.
  void SetAgencyEndpointProbe(std::function<std::string()> probe);

  // Destroys the tray window's model (clearing "Vardbro aktiv" first).
  void ServiceStop();
  TrayWindowModel* MainForm() { return mainForm_.get(); }
  // For readers on other threads (the status page): `read` gets the tray
  // window's model, or null when there is none, and the model stays while
  // it runs. `read` must only read.
  void ReadMainForm(const std::function<void(const TrayWindowModel*)>& read) const;

  void LogError(std::string_view text, std::string_view filePrefix, uint16_t category);
  EventReporting& Reporting() override { return reporting_; }

  // Settles the FK release again from the registry (start-up, "Set_FKRelease").
  void SetFKVersion() override;

  // Process-wide state shared by all commands and runs.
  bool RunningAsService() const { return runningAsService_; }
  const std::string& ProgramVersion() const override { return programVersion_; }
  int FKRelease() const override { return fkRelease_; }
  bool UseSjunet() const { return useSjunet_; }
  const std::string& AppDir() const { return appDir_; }  // with a trailing "/"
  const std::string& ApplicationExeName() const { return applicationExeName_; }
  const std::string& VemlaDirectory() const { return vemlaDirectory_; }  // "" or with "/"
  const std::string& DefaultCertificateSerial() const { return defaultCertificateSerial_; }
  const std::filesystem::path& DataLinkDirectory() const { return dataLinkDirectory_; }
  const std::filesystem::path& GlobUDL() const { return globUdl_; }
  const std::filesystem::path& RegistryFile() const { return registryFile_; }
  const TimerSettings& Timers() const { return timers_; }
  Clock& ProgramClock() const { return clock_; }

 private:
  void ReadUseSjunet();
  void LogCurrentSettings();
  void WriteStartEvent();
  void CreateForm(EventLoop& loop, bool fromService);

  Clock& clock_;
  const bool runningAsService_;
  const std::filesystem::path registryFile_;
  EventReporting reporting_;

  std::string programVersion_ = "0.00.0";
  std::atomic<int> fkRelease_{4};
  bool useSjunet_ = false;
  std::string appDir_;
  std::string applicationExeName_;
  std::string vemlaDirectory_;
  std::string defaultCertificateSerial_;
  std::filesystem::path dataLinkDirectory_;
  std::filesystem::path globUdl_;
  TimerSettings timers_;

  std::vector<ServingSwitch*> serving_;
  TrayWork* trayWork_ = nullptr;
  DesktopFolderOpener folderOpener_;
  std::function<bool()> serverListening_;
  std::function<std::string()> agencyEndpoint_;
  mutable std::mutex mainFormMutex_;  // held while mainForm_ changes and while another thread reads it
  std::unique_ptr<TrayWindowModel> mainForm_;
};

}  // namespace vardbro
