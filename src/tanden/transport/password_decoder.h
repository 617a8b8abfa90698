#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vardbro {

// The PKCS#12 password of a KLINIKCERTIFIKAT row from its PASSWD text;
// nullopt when the text is no password encrypted the way the clinics' tools
// write it.
using CertificatePasswordDecoder = std::function<std::optional<std::string>(std::string_view passwd)>;

}  // namespace vardbro
