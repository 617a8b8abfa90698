/*
 * Adds up a run's answer counters and turns them into the slot's summary text. Total includes
 * updated, which ByKind leaves out, so the summary's figures can add up to less than Total.
 */
#include "inbound/fk_raknare.h"

namespace vardbro {

int32_t FetchCounters::Total() const {
  return updated + claims + preAssessments + stbPreAssessments + paymentSpecifications + errors + subscriptions +
         reversals + attachments;
}

std::vector<std::pair<std::string, int>> FetchCounters::ByKind() const {
  return {{"SubmitClaims", claims},
          {"PreAssessMentClaims", preAssessments},
          {"PreAssessMentSTBClaims", stbPreAssessments},
          {"Samlingsräkningar", paymentSpecifications},
          {"Abonnemang", subscriptions},
          {"Makulerade", reversals},
          {"SendAttachMents", attachments},
          {"Felaktiga poster", errors}};
}

std::string FetchCounters::Summary() const {
  std::string summary = "Fetch_AllMessages finished: ";
  const std::vector<std::pair<std::string, int>> kinds = ByKind();
  // Each entry starts on a new line with "\r", and all but the last end with ", ". For example:
  // "Fetch_AllMessages finished: \r1 SubmitClaims, \r0 PreAssessMentClaims, …, \r0 Felaktiga
  // poster".
  for (size_t i = 0; i < kinds.size(); ++i) {
    summary += "\r" + std::to_string(kinds[i].second) + " " + kinds[i].first;
    if (i + 1 < kinds.size()) summary += ", ";
  }
  return summary;
}

}  // namespace vardbro
