#include "operations/exchange/certificate_warning.h"

namespace vardbro {

std::optional<std::string> CertificateWarning(const TDM2& dm) {
  if (!dm.certiciateisalmostatend) return std::nullopt;
  return "OBS! Certifikatet som används vid kommunikationen mot FK går ut " + FormatDateTime(dm.certificateenddate) +
         "\r\rBeställ ett nytt snarast.\r\rDetta meddelande visas en gång om dagen tills ett nytt certifikat "
         "väljs.\r\rDu måste signera terapikoderna/kontrollera FK-uppgifterna igen.";
}

}  // namespace vardbro
