/*
 * Builds the start-up settings text from a SettingsSnapshot, one labelled value per line. It reads
 * the data-link file named by globUdl for its connection string and masks any passwords in it.
 * Booleans print as -1 or 0.
 */
#include "host/config/settings_report.h"

#include "host/config/data_link_file.h"
#include "util/password_mask.h"

namespace vardbro {

namespace {

// Gives "-1" for true and "0" for false.
const char* DelphiBoolean(bool value) { return value ? "-1" : "0"; }

}  // namespace

std::string CurrentSettingsReport(const SettingsSnapshot& settings) {
  std::string connectionString;
  std::error_code ignored;
  // When globUdl is not an existing regular file, the connection string stays empty. When the file
  // exists but has no Provider line, the bare "Provider=" is shown.
  if (std::filesystem::is_regular_file(settings.globUdl, ignored)) {
    connectionString = ReadDataLinkConnectionString(settings.globUdl).value_or("Provider=");
  }
  std::string report = "Current settings: ";
  // Every line is preceded by "\r", so the text begins "Current settings: \rMiljö: SKARP" and has
  // no trailing separator.
  const auto line = [&report](std::string_view label, std::string_view value) {
    report.append("\r").append(label).append(value);
  };
  // This value is fixed text, not taken from the snapshot.
  line("Miljö: ", "SKARP");
  line("GlobUDL: ", settings.globUdl.string());
  line("GlobConnectionString1: ", MaskPasswords(connectionString));
  line("CertificateSerial: ", settings.defaultCertificateSerial);
  line("Path_Vemla: ", settings.vemlaDirectory);
  line("DefaultPort: ", std::to_string(settings.defaultPort));
  line("StatusPort: ", settings.statusPort);
  // Intervals get a "min" suffix, so 5 prints as "5min".
  line("GetMessageInterval: ", std::to_string(settings.timers.timer1Interval) + "min");
  line("GetMessageQuickInterval: ", std::to_string(settings.timers.timer1QuickInterval) + "min");
  line("CheckPatientTime: ", FormatTimeOfDay(settings.timers.checkPatientTime));
  line("Kategorifil: ", settings.categoryFile);
  line("LoggDir: ", settings.loggDir.string());
  line("AlwaysLogToFile: ", DelphiBoolean(settings.alwaysLogToFile));
  line("fisNTEventLogEnabled: ", DelphiBoolean(settings.eventLogEnabled));
  return report;
}

}  // namespace vardbro
