#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace vardbro {

// The transport's own registry values live under this key of the product key:
//   InternetAddress, SjunetAddress   FK's service address on each network
//   VerifyServerCertificate          "FALSE" stops checking FK's server
//                                    certificate (test installations only)
//   ServerCAFile                     an extra CA file (PEM) trusted beside the
//                                    system's, for Sjunet's own authority
//   CertificateRoot                  the directory of the stores MY, CA, ROOT, SPC
inline constexpr std::string_view kTandenSettingsKey = "\\Tanden";

inline constexpr std::string_view kDefaultInternetAddress = "https://tanden.forsakringskassan.se/ws";
inline constexpr std::string_view kDefaultSjunetAddress = "https://tanden.sjunet.forsakringskassan.se/ws";
inline constexpr std::string_view kDefaultCertificateRoot = "/etc/vardbro/certs";

struct TransportSettings {
  std::string internetAddress{kDefaultInternetAddress};
  std::string sjunetAddress{kDefaultSjunetAddress};
  bool verifyServerCertificate = true;
  std::filesystem::path serverAuthorityFile;  // empty: the system's authorities only
  std::filesystem::path certificateRoot{kDefaultCertificateRoot};
  // Limit of connecting, and of sending or receiving without progress.
  std::chrono::milliseconds transferTimeout{120000};
  // How long an exchange may take before it is abandoned. Not a registry
  // value; tests make it short.
  std::chrono::milliseconds responseTimeout{60000};
};

// The settings of the registry; an absent or blank value keeps its default.
TransportSettings ReadTransportSettings();

}  // namespace vardbro
