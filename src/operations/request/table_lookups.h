#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "operations/request/claim_lookups.h"

// Test support: the claim mapping's lookups from tables, each lookup
// recorded.
namespace vardbro::testing {

class TableLookups : public ClaimLookups {
 public:
  std::string LinkedTreatmentCode(const std::string& diagnosis, const std::string& alternative,
                                  const DateTimeValue& date, int32_t clinic) override {
    asked.push_back("link " + diagnosis + "/" + alternative + "/" + FormatDateTime(date) + "/" +
                    std::to_string(clinic));
    const auto link = links.find(diagnosis + "/" + alternative);
    return link == links.end() ? std::string() : link->second;
  }
  std::vector<std::string> StbCauses(int64_t patient, int64_t registration) override {
    asked.push_back("causes " + std::to_string(patient) + "/" + std::to_string(registration));
    return causes;
  }
  std::optional<ToothCount> LatestToothCount(int32_t patient) override {
    asked.push_back("teeth " + std::to_string(patient));
    const auto count = teeth.find(patient);
    return count == teeth.end() ? std::nullopt : std::optional(count->second);
  }

  // "diagnosis/alternative" → the linked treatment code.
  std::map<std::string, std::string> links;
  // The causes of any patient and registration.
  std::vector<std::string> causes;
  // The tooth count by patient.
  std::map<int32_t, ToothCount> teeth;
  std::vector<std::string> asked;
};

}  // namespace vardbro::testing
