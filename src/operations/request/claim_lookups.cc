/*
 * Implements ClaimLookups by forwarding each lookup to a database helper on the data module given
 * at construction.
 */
#include "operations/request/claim_lookups.h"

#include "db/sources/patient_sources.h"
#include "db/sources/stb_causes.h"
#include "db/sources/therapy_codes.h"

namespace vardbro {

std::string DatabaseClaimLookups::LinkedTreatmentCode(const std::string& diagnosis, const std::string& alternative,
                                                      const DateTimeValue& date, int32_t clinic) {
  return GetICD10TerapiKod(dm_, diagnosis, alternative, date, clinic);
}

std::vector<std::string> DatabaseClaimLookups::StbCauses(int64_t patient, int64_t registration) {
  return ReadStbCauses(dm_, patient, registration);
}

std::optional<ToothCount> DatabaseClaimLookups::LatestToothCount(int32_t patient) {
  ToothCount count;
  // A helper result of 0 is read as teeth never counted, giving nullopt; otherwise the two counts
  // are filled by the call itself.
  if (GetAntalTander(dm_, patient, nullptr, count.teeth, count.untreated) == 0) return std::nullopt;
  return count;
}

}  // namespace vardbro
