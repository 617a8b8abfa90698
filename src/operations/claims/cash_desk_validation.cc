/*
 * Answers a cash-desk validation by building the release's validate-claim request from the
 * command's own parameters and replying with the amount FK says it will pay. KassaValidateClaim
 * picks the message variant from the FK release, and Validate runs inside an AgencyExchange under
 * a cash-desk failure form that records nothing in the journal. Validate connects only the
 * organisation's database and certificate. It then fills the header, the claim reference, any
 * cheque usage and one element per numbered treatment before asking FK through the variant's port
 * call.
 */
#include "operations/claims/cash_desk_validation.h"

#include <stdexcept>

#include "operations/claims/claim_variant.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/request/request_header.h"
#include "operations/request/treatment_elements.h"
#include "operations/request/usage_fields.h"
#include "operations/request/validation_items.h"
#include "util/clean_id.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The number of treatments the command carries; a value that is no count is
// the client's error, not "no treatments".
int TreatmentCount(const CommandParameters& parameters) {
  // A missing or non-numeric text gives no value from ParseInteger, and "-1" parses but is
  // refused; both throw, and the exchange's Run turns that into an error reply, while "3" gives 3.
  const std::string text = parameters.Value("treatments");
  const std::optional<int32_t> count = ParseInteger(text);
  if (!count || *count < 0) throw std::invalid_argument("treatments=\"" + text + "\" är inget antal behandlingar");
  return *count;
}

// The refusal of treatment i, which has no diagnosis.
Reply MissingDiagnosis(const CommandParameters& parameters, int i) {
  // An alternative therapy's name is preferred in the refusal, then the treatment's name, and with
  // neither the generic message is used.
  const std::string alternative = parameters.Value("alternate_treatment" + std::to_string(i));
  if (!alternative.empty()) {
    return Reply::Error("Diagnoskod måste väljas för den alternativa terapin " + alternative +
                        " för att den ska kunna skickas till Försäkringskassan");
  }
  const std::string treatment = parameters.Value("treatment" + std::to_string(i));
  if (!treatment.empty()) {
    return Reply::Error("Diagnoskod måste väljas för terapin " + treatment +
                        " skall kunna skickas till Försäkringskassan");
  }
  return Reply::Error("Diagnoskod saknas för terapin!");
}

template <class Variant>
Reply Validate(const AgencyServices& services, CommandRequest& command) {
  AgencyExchange exchange(services, command,
                          {.handlerName = "Validate_CurrentKassa_Claim_ver3",
                           .failureSentence = "Det gick inte att kontrollera ersättningen från kassan!",
                           .form = FailurePolicy::Form::CashDesk,
                           .journalFailure = false});
  return exchange.Run(Reply::None(), [&](Reply& reply) {
    if (Stop stop = exchange.ConnectDatabase()) return *stop;
    const CommandParameters& parameters = exchange.Parameters();

    typename Variant::ValidateRequest request;
    SetRequestDefaults(request, exchange.ProgramVersion(), false);
    SetRequestHeader(request, parameters.Value("orgnr"), parameters.Value("clinic_id"),
                     CleanId(parameters.Value("dentist_id")), CleanId(parameters.Value("user_id")));
    // The reference is the two numbers joined as text: patientnr "123" and kundkorgnr "45" give
    // "12345".
    SetClaimReference(request, parameters.Value("late_reason"),
                      parameters.Value("patientnr") + parameters.Value("kundkorgnr"));
    request.socialSecurityNumber = parameters.Value("social_security_number");
    // Track resets the exchange's journal row to 0, so FK's answer to this unjournaled validation
    // clears no earlier row.
    exchange.Track(request);
    GetHighcostReset(parameters, request);
    if (const StepResult usage = AddChequeUsage(parameters, request); !usage.ok) return usage.reply;

    // Treatments are numbered from 1, so a count of 3 reads diagnosis1 to diagnosis3; the first
    // one without a diagnosis ends the command before anything is sent.
    const int count = TreatmentCount(parameters);
    for (int i = 1; i <= count; ++i) {
      if (parameters.Value("diagnosis" + std::to_string(i)).empty()) return MissingDiagnosis(parameters, i);
      FillTreatment(parameters, i, request);
    }
    // With no treatments nothing is sent to FK, and the starting Reply::None() is answered.
    if (count == 0) return reply;

    const auto answer = Variant::Validate(exchange.Port(), request);
    const StepResult items = CheckValidationItems(answer);
    if (!items.ok) return items.reply;
    // The desk charges the patient what FK does not pay: an answer without
    // an amount must not read as "FK pays nothing".
    if (!answer.claimAmount) return Reply::Error("Försäkringskassans svar saknar ersättningsbelopp.");
    return Reply::Ok(" claim_amount=" + answer.claimAmount->Text());
  });
}

}  // namespace

// Release 4 runs Validate<ClaimV3>, release 5 runs Validate<ClaimV4>, and any other release
// answers Reply::None() without contacting FK.
Reply KassaValidateClaim(const AgencyServices& services, CommandRequest& request) {
  return ForRelease(
      services.fkRelease(), [&]<class Variant>() { return Validate<Variant>(services, request); },
      [] { return Reply::None(); });
}

}  // namespace vardbro
