/*
 * Builds the operator's Swedish reminder that the FK certificate is near its end, with paragraphs
 * split by double CRs; gives nothing when the expiry check did not flag it.
 */
#include "operations/exchange/certificate_warning.h"

#include "util/date_time_text.h"

namespace vardbro {

std::optional<std::string> CertificateWarning(const CertificateExpiry& expiry) {
  if (!expiry.almostAtEnd) return std::nullopt;
  return "OBS! Certifikatet som används vid kommunikationen mot FK går ut " +
         FormatDateTime(DateTimeValue{expiry.endDate, 0}) +
         "\r\rBeställ ett nytt snarast.\r\rDetta meddelande visas en gång om dagen tills ett nytt certifikat "
         "väljs.\r\rDu måste signera terapikoderna/kontrollera FK-uppgifterna igen.";
}

}  // namespace vardbro
