#pragma once

#include <optional>
#include <string>

#include "tanden/transport/exchange_party.h"

namespace vardbro {

// The operator's reminder that the clinic's certificate runs out, when the
// reminder raised it at the last send of the exchange (at most once a day
// per certificate): "OBS! Certifikatet som används vid kommunikationen mot FK
// går ut <end>" and what to do about it, paragraphs apart.
std::optional<std::string> CertificateWarning(const CertificateExpiry& expiry);

}  // namespace vardbro
