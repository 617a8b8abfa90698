#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/data_module.h"
#include "db/query/field_value.h"

// What the claim mapping looks up beyond its source rows, behind a narrow
// interface so that the mapping can be tested with plain tables.
namespace vardbro {

struct ToothCount {
  std::string teeth;  // as decimal texts
  std::string untreated;
};

class ClaimLookups {
 public:
  virtual ~ClaimLookups() = default;
  // The treatment code the diagnosis links the alternative treatment code
  // to on `date` at `clinic`; empty when none (GetICD10TerapiKod).
  virtual std::string LinkedTreatmentCode(const std::string& diagnosis, const std::string& alternative,
                                          const DateTimeValue& date, int32_t clinic) = 0;
  // The patient's special-dental-care causes, trimmed: answered decisions
  // newest first, then the registration's own code, then decisions not yet
  // answered.
  virtual std::vector<std::string> StbCauses(int64_t patient, int64_t registration) = 0;
  // The patient's latest tooth count; nullopt when the teeth were never
  // counted.
  virtual std::optional<ToothCount> LatestToothCount(int32_t patient) = 0;
};

// The lookups in the practice database of a connected data module.
class DatabaseClaimLookups : public ClaimLookups {
 public:
  explicit DatabaseClaimLookups(DataModule& dm) : dm_(dm) {}
  std::string LinkedTreatmentCode(const std::string& diagnosis, const std::string& alternative,
                                  const DateTimeValue& date, int32_t clinic) override;
  std::vector<std::string> StbCauses(int64_t patient, int64_t registration) override;
  std::optional<ToothCount> LatestToothCount(int32_t patient) override;

 private:
  DataModule& dm_;
};

}  // namespace vardbro
