/*
 * Reads the update check's settings from the \Update subkey, one value each, and trims blanks from
 * both ends of every value except the password, which is kept exactly as stored.
 */
#include "host/update/update_settings.h"

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

std::string Read(std::string_view valueName) { return std::string(Trim(ReadSetting(kUpdateSubkey, valueName))); }

}  // namespace

UpdateSettings ReadUpdateSettings() {
  UpdateSettings settings;
  settings.defaultHost = Read("DefaultHost");
  settings.secondHost = Read("SecondHost");
  settings.privateHost = Read("PrivateHost");
  settings.user = Read("User");
  // A password may begin or end with a blank.
  settings.password = ReadSetting(kUpdateSubkey, "Password");
  settings.authorityFile = Read("AuthorityFile");
  settings.signingKeyFile = Read("SigningKeyFile");
  return settings;
}

}  // namespace vardbro
