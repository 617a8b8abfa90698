#pragma once

#include <filesystem>
#include <string>

#include "host/config/timer_settings.h"

namespace vardbro {

// What the settings report at start shows.
struct SettingsSnapshot {
  std::filesystem::path globUdl;
  std::string defaultCertificateSerial;
  std::string vemlaDirectory;
  int defaultPort = 8080;
  std::string statusPort = "8081";  // DescribeStatusPort
  TimerSettings timers;
  std::string categoryFile;
  std::filesystem::path loggDir;
  bool alwaysLogToFile = false;
  bool eventLogEnabled = false;
};

// The report `LogCurrentSettings` writes to "Settings_": one text, its lines
// separated by a carriage return alone. Reads the default data-link file for
// its connection string, shown with its password masked.
std::string CurrentSettingsReport(const SettingsSnapshot& settings);

}  // namespace vardbro
