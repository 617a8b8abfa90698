#pragma once

#include <optional>
#include <string>

#include "db/data_module.h"

namespace vardbro {

// The operator's reminder that the clinic's certificate runs out, when the
// last exchange of the module raised it (at most once a day per
// certificate): "OBS! Certifikatet som används vid kommunikationen mot FK går
// ut <end>" and what to do about it, paragraphs apart.
std::optional<std::string> CertificateWarning(const TDM2& dm);

}  // namespace vardbro
