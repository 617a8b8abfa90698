#include "inbound/fk_raknare.h"

namespace vardbro {

int32_t FetchCounters::Total() const {
  return updated + claims + preAssessments + stbPreAssessments + paymentSpecifications + errors + subscriptions +
         reversals + attachments;
}

std::string FetchCounters::Summary() const {
  const auto line = [](int32_t count, const char* label) { return std::to_string(count) + label; };
  return "Fetch_AllMessages finished: \r" + line(claims, " SubmitClaims, ") + "\r" +
         line(preAssessments, " PreAssessMentClaims, ") + "\r" + line(stbPreAssessments, " PreAssessMentSTBClaims, ") +
         "\r" + line(paymentSpecifications, " Samlingsräkningar, ") + "\r" + line(subscriptions, " Abonnemang, ") +
         "\r" + line(reversals, " Makulerade, ") + "\r" + line(attachments, " SendAttachMents, ") + "\r" +
         line(errors, " Felaktiga poster");
}

}  // namespace vardbro
