/*
 * Fills in the registry settings the program needs. Each entry of a fixed table is written only
 * when the stored value, trimmed, is empty, so values an administrator set are kept.
 */
#include "host/config/check_register_keys.h"

#include <string_view>

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

struct Default {
  std::string_view subkey;
  std::string_view name;
  std::string_view text;
};

// Vemla_Path's default is empty: writing it still creates the value, and since it stays blank it
// is written again at each start.
constexpr Default kDefaults[] = {
    {"\\Database", "LoginTimeoutSeconds", "15"},
    {"\\Database", "QueryTimeoutSeconds", "30"},
    {"\\Logging", "LogtoEventLogg", "T"},
    {"\\Logging", "AlwaysLogtoFile", "T"},
    {"\\Logging", "RetentionDays", "90"},
    {"\\Paths", "Vemla_Path", ""},
    {"\\Port", "TcpIPPort", "8080"},
    {"\\Port", "MaxConnectionsPerClient", "32"},
    {"\\Port", "RequestDeadlineSeconds", "10"},
    {"\\Sjunet", "UseSjunet", "FALSE"},
    {"\\Status", "Port", "8081"},
    {"\\Status", "BindAddress", "127.0.0.1"},
    {"\\Timers", "GetMessageIntervall", "5"},
    {"\\Timers", "CheckPatientTime", "05:45:00"},
    {"\\Update", "TransferDeadlineSeconds", "600"},
};

}  // namespace

void CheckRegisterKeys() {
  for (const Default& value : kDefaults) {
    // A value of only spaces counts as missing and gets the default.
    if (Trim(ReadSetting(value.subkey, value.name)).empty()) {
      WriteSetting(value.subkey, value.name, value.text);
    }
  }
}

}  // namespace vardbro
