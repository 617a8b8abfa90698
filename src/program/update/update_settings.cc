#include "program/update/update_settings.h"

#include <stdexcept>

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

std::string Read(std::string_view valueName) { return std::string(Trim(ReadSetting(kUpdateSubkey, valueName))); }

// Blank: the default. Anything but a whole number of seconds within the range
// is refused rather than replaced, so that a typing error is seen.
std::chrono::seconds ReadTransferDeadline() {
  const std::string text = Read("TransferDeadlineSeconds");
  if (text.empty()) return UpdateSettings::kDefaultTransferDeadline;
  const auto seconds = ParseInteger(text);
  if (!seconds || *seconds < 1 || *seconds > UpdateSettings::kLongestTransferDeadline.count()) {
    throw std::runtime_error("\\Update TransferDeadlineSeconds \"" + text + "\" is no number of seconds from 1 to " +
                             std::to_string(UpdateSettings::kLongestTransferDeadline.count()));
  }
  return std::chrono::seconds(*seconds);
}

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
  settings.transferDeadline = ReadTransferDeadline();
  return settings;
}

}  // namespace vardbro
