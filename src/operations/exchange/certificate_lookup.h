#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db/data_module.h"
#include "tanden/transport/tanden_transport.h"

namespace vardbro {

struct StoreMatch {
  std::shared_ptr<const CertificateStore> store;
  std::shared_ptr<const ClientCertificate> certificate;  // null: not found
};

// The stores MY, CA, ROOT, SPC under the certificate root, in this order,
// searched for `serial`; the first match wins. Files that cannot be read are
// reported on the data module ("GeneralError_").
StoreMatch FindInSystemStores(DataModule& dm, const TandenTransport& transport, std::string_view serial);

// The client certificate for an exchange's `serial`: the cached one; else the
// clinic's from KLINIKCERTIFIKAT, whose serial then replaces `serial` and is
// written to its organisation's slot; else one from the stores. What is found
// is cached under the serial. Null when nothing has it.
std::shared_ptr<const ClientCertificate> ChooseClientCertificate(DataModule& dm, TandenTransport& transport,
                                                                 std::string& serial);

}  // namespace vardbro
