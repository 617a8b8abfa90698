#include "inbound/fk_raknare.h"

namespace vardbro {

int32_t FetchCounters::Total() const {
  return AntalUppdaterade + AntalSubmitClaim + AntalFhpSvar + AntalFhpSTBSvar + AntalSamlRakn + AntalErrors +
         AntalAbonnemang + AntalReverseClaim + AntalSendAttachMent;
}

std::string FetchCounters::Summary() const {
  const auto line = [](int32_t count, const char* label) { return std::to_string(count) + label; };
  return "Fetch_AllMessages finished: \r" + line(AntalSubmitClaim, " SubmitClaims, ") + "\r" +
         line(AntalFhpSvar, " PreAssessMentClaims, ") + "\r" + line(AntalFhpSTBSvar, " PreAssessMentSTBClaims, ") +
         "\r" + line(AntalSamlRakn, " Samlingsräkningar, ") + "\r" + line(AntalAbonnemang, " Abonnemang, ") + "\r" +
         line(AntalReverseClaim, " Makulerade, ") + "\r" + line(AntalSendAttachMent, " SendAttachMents, ") + "\r" +
         line(AntalErrors, " Felaktiga poster");
}

}  // namespace vardbro
