#pragma once

#include <string>
#include <string_view>

#include "command/command_text.h"
#include "db/sources/source_rows.h"
#include "operations/request/claim_lookups.h"
#include "operations/request/step_result.h"
#include "tanden/model/request_types.h"

// What a claim (v3 and v4) says about the patient's subsidies: the reset of
// the high-cost protection, a subscription set aside, special dental care
// (stb-usage) and dental-care cheques (atb-usage).
namespace vardbro {

// The refusal when cheques are claimed for a patient whose teeth were never
// counted.
inline constexpr std::string_view kMissingToothCount =
    "Då checkar används måste information om antal obehandlade tänder skickas till FK.\r"
    "Kontrollera att detta är ifyllt på Status-fliken i Tolva/Runa!";

// From a basket or plan row's usage: high-cost-reset (HIGHCOSTRESET 'T'),
// temporarily-disregard-subscription (IGNORE_ABOMANG 'T'; false when NULL or
// not selected) and, when USED_STB_AMOUNT is above 0, stb-usage with that
// amount and the cause StbCauseOf gives.
void GetHighcostReset(ClaimLookups& lookups, const ClaimUsage& usage, tanden::FullClaimRequest3Type& request);
void GetHighcostReset(ClaimLookups& lookups, const ClaimUsage& usage, tanden::FullClaimRequest4Type& request);

// The special-dental-care cause of a row: its STBKOD, else its BEHSTBKOD
// (the fields the query selects and that are not blank), else the first
// cause of the patient (PATIENTNR) and registration (LOPNR) that
// ClaimLookups::StbCauses gives. Throws std::runtime_error naming the patient
// when there is none, std::invalid_argument when the row has no PATIENTNR or
// LOPNR to look one up by.
std::string StbCauseOf(ClaimLookups& lookups, const ClaimUsage& usage);

// From the cash desk's pairs: temporarily-disregard-subscription when
// IGNORE_ABOMANG is given ('T'); stb-usage (STBKOD, USED_STB_AMOUNT) when
// USED_STB_AMOUNT is above 0. high-cost-reset stays false. Throws
// std::invalid_argument for an amount that is no number, std::runtime_error
// for an amount without STBKOD.
void GetHighcostReset(const CommandParameters& list, tanden::FullClaimRequest3Type& request);
void GetHighcostReset(const CommandParameters& list, tanden::FullClaimRequest4Type& request);

// atb-usage: cheques used (v3 atb-usage-count, v4 atb-number), teeth-count,
// untreated-teeth-count.
void SetAtbUsage(tanden::FullClaimRequest3Type& request, std::string_view cheques, std::string_view teeth,
                 std::string_view untreated);
void SetAtbUsage(tanden::FullClaimRequest4Type& request, std::string_view cheques, std::string_view teeth,
                 std::string_view untreated);

// When the row claims cheques (CHECKUSAGE 1 or more), atb-usage with the
// patient's latest tooth count; fails with kMissingToothCount when the
// patient has none. A plan claims its cheques in the first request of a
// command only: `chequesAlreadyClaimed` true skips the row, and it becomes
// true once a request carries the usage. Throws std::invalid_argument when
// CHECKUSAGE is no number (blank, NULL and 'F' are none).
StepResult AddChequeUsage(ClaimLookups& lookups, const ClaimUsage& usage, tanden::FullClaimRequest3Type& request,
                          bool& chequesAlreadyClaimed);
StepResult AddChequeUsage(ClaimLookups& lookups, const ClaimUsage& usage, tanden::FullClaimRequest4Type& request,
                          bool& chequesAlreadyClaimed);

// A count kept in a field (cheques used, a jaw number) named `field`: 0 when
// NULL, blank or a "no" ('F'). Throws std::invalid_argument naming the field
// for any other text that is not a whole number.
int64_t CountIn(const FieldValue& value, std::string_view field);

// When the cash desk claims cheques (CHECKUSAGE above 0), atb-usage from
// CHECKUSAGE, ANTTAND (teeth) and ANTOBTAND (untreated teeth); fails with
// kMissingToothCount when either count is missing. Throws
// std::invalid_argument for a value that is no whole number.
StepResult AddChequeUsage(const CommandParameters& list, tanden::FullClaimRequest3Type& request);
StepResult AddChequeUsage(const CommandParameters& list, tanden::FullClaimRequest4Type& request);

}  // namespace vardbro
