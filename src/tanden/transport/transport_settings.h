#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "tanden/port/tanden_hosts.h"

namespace vardbro {

// The transport's registry values live under the key of the agency's hosts
// (tanden/port/tanden_hosts.h), below the product key:
//   InternetAddress                  FK's service address on the Internet;
//                                    by default ActionHost + "/ws", so that the
//                                    SOAP actions and the endpoint keep the
//                                    same host unless told otherwise
//   SjunetAddress                    FK's service address on Sjunet
//   VerifyServerCertificate          "FALSE" stops checking FK's server
//                                    certificate (test installations only)
//   ServerCAFile                     an extra CA file (PEM) trusted beside the
//                                    system's, for Sjunet's own authority
//   CertificateRoot                  the directory of the stores MY, CA, ROOT, SPC
inline constexpr std::string_view kServicePath = "/ws";
inline constexpr std::string_view kDefaultSjunetAddress = "https://tanden.sjunet.forsakringskassan.se/ws";
inline constexpr std::string_view kDefaultCertificateRoot = "/etc/vardbro/certs";

struct TransportSettings {
  std::string internetAddress = std::string(tanden::kDefaultActionHost) + std::string(kServicePath);
  std::string sjunetAddress{kDefaultSjunetAddress};
  bool verifyServerCertificate = true;
  std::filesystem::path serverAuthorityFile;  // empty: the system's authorities only
  std::filesystem::path certificateRoot{kDefaultCertificateRoot};
  // Limit of connecting, and of sending or receiving without progress.
  std::chrono::milliseconds transferTimeout{120000};
  // How long an exchange may take before it is abandoned. Not a registry
  // value; tests make it short.
  std::chrono::milliseconds responseTimeout{60000};
  // Whether a new connection resumes the TLS session of an earlier exchange
  // with the same client certificate instead of a full handshake. Not a
  // registry value; the benchmark compares both.
  bool resumeTlsSessions = true;
};

// The settings of the registry; an absent or blank value keeps its default.
// Throws std::runtime_error for an ActionHost that is no host address.
TransportSettings ReadTransportSettings();

}  // namespace vardbro
