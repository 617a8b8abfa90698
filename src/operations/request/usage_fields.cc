#include "operations/request/usage_fields.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "db/sources/patient_sources.h"
#include "operations/request/row_fields.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The patient's special-dental-care decisions and the registration's own
// code. SQL Server would give the registration's row a BESVARAD of
// 1899-12-31 for its -1 and sort NULL last in a descending order; both are
// written out so that every server orders alike: answered decisions newest
// first, then the registration, then decisions not yet answered.
std::vector<std::string> StbCauseStatement() {
  return {"SELECT KOD, BESVARAD FROM (",
          "SELECT KOD, BESVARAD FROM PATFHPSTB WHERE ASTATUS = 'A' AND PATIENTNR = :patientnr",
          "UNION",
          "SELECT STBKOD AS KOD, CAST('1899-12-31' AS datetime) AS BESVARAD FROM BEHUPPG WHERE BEHNR = :behnr",
          ") AS STBORSAKER",
          "ORDER BY CASE WHEN BESVARAD IS NULL THEN 1 ELSE 0 END, BESVARAD DESC"};
}

std::optional<std::string> FilledField(TNVAdoQuery& row, std::string_view name) {
  const std::optional<TField> field = row_fields::Find(row, name);
  if (!field || Trim(field->AsString()).empty()) return std::nullopt;
  return std::string(Trim(field->AsString()));
}

template <class Claim>
void SetStbUsage(Claim& request, std::string cause, Currency amount) {
  typename decltype(request.stb_usage)::value_type usage;
  usage.stb_cause = tanden::Decimal(std::move(cause));
  usage.stb_amount_claimed = tanden::Decimal(FormatCurrency(amount));
  request.stb_usage = std::move(usage);
}

template <class Claim>
void UsageFromRow(TDM2& dm, TNVAdoQuery& row, Claim& request) {
  request.high_cost_reset = row_fields::IsYes(row, "HIGHCOSTRESET");
  request.temporarily_disregard_subscription = row_fields::IsYes(row, "IGNORE_ABOMANG");
  const std::optional<TField> amount = row_fields::Find(row, "USED_STB_AMOUNT");
  if (amount && amount->AsCurrency() > Currency{}) SetStbUsage(request, StbCauseOf(dm, row), amount->AsCurrency());
}

template <class Claim>
void UsageFromList(const CommandParameters& list, Claim& request) {
  if (list.Has("IGNORE_ABOMANG")) request.temporarily_disregard_subscription = list.Value("IGNORE_ABOMANG") == "T";
  const std::string amountText = list.Value("USED_STB_AMOUNT");
  if (Trim(amountText).empty()) return;
  const std::optional<Currency> amount = ParseCurrency(amountText);
  if (!amount) throw std::invalid_argument("USED_STB_AMOUNT '" + amountText + "' is not an amount");
  if (*amount <= Currency{}) return;
  const std::string cause(Trim(list.Value("STBKOD")));
  if (cause.empty()) {
    throw std::runtime_error(
        "Särskilt tandvårdsbidrag används (USED_STB_AMOUNT), men ingen orsak (STBKOD) är angiven.");
  }
  SetStbUsage(request, cause, *amount);
}

void FillAtbCount(tanden::ATBUsageType& usage, std::string_view cheques) {
  usage.atb_usage_count = tanden::Decimal(std::string(cheques));
}
void FillAtbCount(tanden::ATBUsageType2& usage, std::string_view cheques) {
  usage.atb_number = tanden::Decimal(std::string(cheques));
}

template <class Claim>
void SetCheques(Claim& request, std::string_view cheques, std::string_view teeth, std::string_view untreated) {
  typename decltype(request.atb_usage)::value_type usage;
  FillAtbCount(usage, cheques);
  usage.teeth_count = tanden::Decimal(std::string(teeth));
  usage.untreated_teeth_count = tanden::Decimal(std::string(untreated));
  request.atb_usage = std::move(usage);
}

template <class Claim>
StepResult ChequesFromRow(TDM2& dm, TNVAdoQuery& row, Claim& request, bool& chequesAlreadyClaimed) {
  const std::optional<TField> field = row_fields::Find(row, "CHECKUSAGE");
  const int64_t cheques = field ? row_fields::Count(*field) : 0;
  if (cheques < 1 || chequesAlreadyClaimed) return StepResult::Ok();
  std::string teeth;
  std::string untreated;
  const auto patient = static_cast<int32_t>(row.FieldByName("PATIENTNR").AsInteger());
  if (GetAntalTander(dm, patient, nullptr, teeth, untreated) == 0) {
    return StepResult::Failed(Reply::Error(std::string(kMissingToothCount)));
  }
  SetCheques(request, std::to_string(cheques), teeth, untreated);
  chequesAlreadyClaimed = true;
  return StepResult::Ok();
}

// A whole number given by the cash desk, trimmed; empty when not given.
std::string WholeNumberParameter(const CommandParameters& list, std::string_view name) {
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
  if (cheques.empty() || *ParseInteger(cheques) < 1) return StepResult::Ok();
  const std::string teeth = WholeNumberParameter(list, "ANTTAND");
  const std::string untreated = WholeNumberParameter(list, "ANTOBTAND");
  if (teeth.empty() || untreated.empty()) return StepResult::Failed(Reply::Error(std::string(kMissingToothCount)));
  SetCheques(request, cheques, teeth, untreated);
  return StepResult::Ok();
}

}  // namespace

std::string StbCauseOf(TDM2& dm, TNVAdoQuery& row) {
  if (std::optional<std::string> cause = FilledField(row, "STBKOD")) return *cause;
  if (std::optional<std::string> cause = FilledField(row, "BEHSTBKOD")) return *cause;
  const int64_t patient = row.FieldByName("PATIENTNR").AsInteger();
  TNVAdoQuery& query = dm.qryDiverse1;
  query.SetSQL(StbCauseStatement());
  query.ParamByName("patientnr").SetAsInteger(patient);
  query.ParamByName("behnr").SetAsInteger(row.FieldByName("LOPNR").AsInteger());
  query.Open();
  std::string cause;
  for (; !query.Eof() && cause.empty(); query.Next()) cause = Trim(query.FieldByName("KOD").AsString());
  query.Close();
  if (cause.empty()) {
    throw std::runtime_error("Särskilt tandvårdsbidrag används för patient " + std::to_string(patient) +
                             ", men ingen orsak (STB-kod) finns registrerad.");
  }
  return cause;
}

void GetHighcostReset(TDM2& dm, TNVAdoQuery& row, tanden::FullClaimRequest3Type& request) {
  UsageFromRow(dm, row, request);
}

void GetHighcostReset(TDM2& dm, TNVAdoQuery& row, tanden::FullClaimRequest4Type& request) {
  UsageFromRow(dm, row, request);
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

StepResult CheckUsage_DB(TDM2& dm, TNVAdoQuery& row, tanden::FullClaimRequest3Type& request,
                         bool& chequesAlreadyClaimed) {
  return ChequesFromRow(dm, row, request, chequesAlreadyClaimed);
}

StepResult CheckUsage_DB(TDM2& dm, TNVAdoQuery& row, tanden::FullClaimRequest4Type& request,
                         bool& chequesAlreadyClaimed) {
  return ChequesFromRow(dm, row, request, chequesAlreadyClaimed);
}

StepResult CheckUsage_StringList(const CommandParameters& list, tanden::FullClaimRequest3Type& request) {
  return ChequesFromList(list, request);
}

StepResult CheckUsage_StringList(const CommandParameters& list, tanden::FullClaimRequest4Type& request) {
  return ChequesFromList(list, request);
}

}  // namespace vardbro
