/*
 * Fills the subsidy parts of v3 and v4 claims, either from a basket or plan row's ClaimUsage
 * together with ClaimLookups, or from cash-desk command pairs. Both paths share the SetStbUsage
 * and SetCheques templates, which build a fresh value and replace whatever the claim held. Missing
 * data the user must supply comes back as a failed StepResult, and unreadable input throws. The
 * row cheque path reads and sets a flag owned by the caller, so that only the first request of a
 * command carries atb-usage.
 */
#include "operations/request/usage_fields.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "util/text.h"

namespace vardbro {

namespace {

// A number the row must carry for a lookup.
int64_t Required(const std::optional<int64_t>& value, std::string_view field) {
  // The message names the field, for example "Field 'PATIENTNR' not found".
  if (!value) throw std::invalid_argument("Field '" + std::string(field) + "' not found");
  return *value;
}

template <class Claim>
void SetStbUsage(Claim& request, std::string cause, Currency amount) {
  // Built on the side and assigned whole, so stbUsage is set only once both of its fields are
  // filled.
  typename decltype(request.stbUsage)::value_type usage;
  usage.stbCause = tanden::Decimal(std::move(cause));
  usage.stbAmountClaimed = tanden::Decimal(FormatCurrency(amount));
  request.stbUsage = std::move(usage);
}

template <class Claim>
void UsageFromRow(ClaimLookups& lookups, const ClaimUsage& usage, Claim& request) {
  // Both flags are copied every time, so they overwrite whatever the claim held.
  request.highCostReset = usage.highCostReset;
  request.temporarilyDisregardSubscription = usage.disregardSubscription;
  // A missing, zero or negative amount sends no stb-usage and skips the cause lookup entirely, so
  // no cause is needed then.
  if (usage.stbAmount && *usage.stbAmount > Currency{}) {
    SetStbUsage(request, StbCauseOf(lookups, usage), *usage.stbAmount);
  }
}

template <class Claim>
void UsageFromList(const CommandParameters& list, Claim& request) {
  // An absent key leaves the flag as it is; a key present with any value other than "T" sets it to
  // false.
  if (list.Has("IGNORE_ABOMANG")) request.temporarilyDisregardSubscription = list.Value("IGNORE_ABOMANG") == "T";
  const std::string amountText = list.Value("USED_STB_AMOUNT");
  // A blank amount means no special dental care at all, not an error.
  if (Trim(amountText).empty()) return;
  const std::optional<Currency> amount = ParseCurrency(amountText);
  if (!amount) throw std::invalid_argument("USED_STB_AMOUNT '" + amountText + "' is not an amount");
  // Checked before the cause, so "USED_STB_AMOUNT=0" needs no STBKOD.
  if (*amount <= Currency{}) return;
  const std::string cause(Trim(list.Value("STBKOD")));
  if (cause.empty()) {
    throw std::runtime_error(
        "Särskilt tandvårdsbidrag används (USED_STB_AMOUNT), men ingen orsak (STBKOD) är angiven.");
  }
  SetStbUsage(request, cause, *amount);
}

// v3 and v4 name the cheque count differently; the atb-usage type picks which overload runs.
void FillAtbCount(tanden::ATBUsageType& usage, std::string_view cheques) {
  usage.atbUsageCount = tanden::Decimal(std::string(cheques));
}
void FillAtbCount(tanden::ATBUsageType2& usage, std::string_view cheques) {
  usage.atbNumber = tanden::Decimal(std::string(cheques));
}

template <class Claim>
void SetCheques(Claim& request, std::string_view cheques, std::string_view teeth, std::string_view untreated) {
  typename decltype(request.atbUsage)::value_type usage;
  FillAtbCount(usage, cheques);
  usage.teethCount = tanden::Decimal(std::string(teeth));
  usage.untreatedTeethCount = tanden::Decimal(std::string(untreated));
  request.atbUsage = std::move(usage);
}

template <class Claim>
StepResult ChequesFromRow(ClaimLookups& lookups, const ClaimUsage& usage, Claim& request, bool& chequesAlreadyClaimed) {
  // Counted before anything else, so a row without cheques needs no PATIENTNR and no tooth count.
  const int64_t cheques = CountIn(usage.chequesUsed, "CHECKUSAGE");
  // A row that is already claimed is skipped silently as success, and the request gets no
  // atb-usage.
  if (cheques < 1 || chequesAlreadyClaimed) return StepResult::Ok();
  const auto patient = static_cast<int32_t>(Required(usage.patient, "PATIENTNR"));
  const std::optional<ToothCount> count = lookups.LatestToothCount(patient);
  // Fails before touching the request or the flag, so a later row can still try.
  if (!count) return StepResult::Failed(Reply::Error(std::string(kMissingToothCount)));
  SetCheques(request, std::to_string(cheques), count->teeth, count->untreated);
  // Set only after the usage is written, so a failure leaves it false.
  chequesAlreadyClaimed = true;
  return StepResult::Ok();
}

// A whole number given by the cash desk, trimmed; empty when not given.
std::string WholeNumberParameter(const CommandParameters& list, std::string_view name) {
  // Returns the trimmed text, not the parsed number: " 28 " becomes "28". A value that is not
  // blank and does not parse throws, naming the key.
  const std::string value = list.Value(name);
  const std::string trimmed(Trim(value));
  if (!trimmed.empty() && !ParseInteger(trimmed)) {
    throw std::invalid_argument(std::string(name) + " '" + value + "' is not a whole number");
  }
  return trimmed;
}

template <class Claim>
StepResult ChequesFromList(const CommandParameters& list, Claim& request) {
  const std::string cheques = WholeNumberParameter(list, "CHECKUSAGE");
  // Non-empty text has already parsed in WholeNumberParameter. A count of zero or below claims
  // nothing and skips the tooth counts.
  if (cheques.empty() || *ParseInteger(cheques) < 1) return StepResult::Ok();
  const std::string teeth = WholeNumberParameter(list, "ANTTAND");
  const std::string untreated = WholeNumberParameter(list, "ANTOBTAND");
  // Both counts were already parsed, so an unreadable ANTTAND throws even when ANTOBTAND is
  // missing.
  if (teeth.empty() || untreated.empty()) return StepResult::Failed(Reply::Error(std::string(kMissingToothCount)));
  SetCheques(request, cheques, teeth, untreated);
  return StepResult::Ok();
}

}  // namespace

std::string StbCauseOf(ClaimLookups& lookups, const ClaimUsage& usage) {
  // The row codes are tested for being empty only, in this order: the row's code, then the
  // treatment's code, then the lookups.
  if (!usage.stbCode.empty()) return usage.stbCode;
  if (!usage.treatmentStbCode.empty()) return usage.treatmentStbCode;
  // PATIENTNR and LOPNR are required only when both row codes are empty; a missing one throws
  // invalid_argument.
  const int64_t patient = Required(usage.patient, "PATIENTNR");
  // The first non-empty cause in the order the lookups return wins.
  for (const std::string& cause : lookups.StbCauses(patient, Required(usage.registration, "LOPNR"))) {
    if (!cause.empty()) return cause;
  }
  throw std::runtime_error("Särskilt tandvårdsbidrag används för patient " + std::to_string(patient) +
                           ", men ingen orsak (STB-kod) finns registrerad.");
}

int64_t CountIn(const FieldValue& value, std::string_view field) {
  // Any kind other than text goes to AsInteger.
  if (value.ValueKind() != FieldValue::Kind::Text) return value.AsInteger();
  const std::string text = value.AsString();
  const std::string_view trimmed = Trim(text);
  // Blank text and "F" both count as 0.
  if (trimmed.empty() || trimmed == "F") return 0;
  if (const std::optional<int32_t> count = ParseInteger(trimmed)) return *count;
  throw std::invalid_argument(std::string(field) + " '" + text + "' is not a whole number");
}

// The overloads below only fix the claim type or the source for the templates above.
void GetHighcostReset(ClaimLookups& lookups, const ClaimUsage& usage, tanden::FullClaimRequest3Type& request) {
  UsageFromRow(lookups, usage, request);
}

void GetHighcostReset(ClaimLookups& lookups, const ClaimUsage& usage, tanden::FullClaimRequest4Type& request) {
  UsageFromRow(lookups, usage, request);
}

void GetHighcostReset(const CommandParameters& list, tanden::FullClaimRequest3Type& request) {
  UsageFromList(list, request);
}

void GetHighcostReset(const CommandParameters& list, tanden::FullClaimRequest4Type& request) {
  UsageFromList(list, request);
}

void SetAtbUsage(tanden::FullClaimRequest3Type& request, std::string_view cheques, std::string_view teeth,
                 std::string_view untreated) {
  SetCheques(request, cheques, teeth, untreated);
}

void SetAtbUsage(tanden::FullClaimRequest4Type& request, std::string_view cheques, std::string_view teeth,
                 std::string_view untreated) {
  SetCheques(request, cheques, teeth, untreated);
}

StepResult AddChequeUsage(ClaimLookups& lookups, const ClaimUsage& usage, tanden::FullClaimRequest3Type& request,
                          bool& chequesAlreadyClaimed) {
  return ChequesFromRow(lookups, usage, request, chequesAlreadyClaimed);
}

StepResult AddChequeUsage(ClaimLookups& lookups, const ClaimUsage& usage, tanden::FullClaimRequest4Type& request,
                          bool& chequesAlreadyClaimed) {
  return ChequesFromRow(lookups, usage, request, chequesAlreadyClaimed);
}

StepResult AddChequeUsage(const CommandParameters& list, tanden::FullClaimRequest3Type& request) {
  return ChequesFromList(list, request);
}

StepResult AddChequeUsage(const CommandParameters& list, tanden::FullClaimRequest4Type& request) {
  return ChequesFromList(list, request);
}

}  // namespace vardbro
