#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/writes/write_back_services.h"
#include "tanden/model/shared_types.h"
#include "tanden/model/values.h"

// What a patient check learnt about the patient's entitlements: the cheques
// (FKCHECK), high-cost protection, special dental care and subscription
// (FKHIGHCOSTCONTRACT), the subscription's diagnoses (FKDIAGNOSIS) and FK's
// comments (FKCHECKCOMMENTS). The check replaces what an earlier check stored:
// DeleteCheck, then the inserts, all on database2 in the caller's transaction.
// Amount texts that are no amounts and dates that do not exist throw
// std::invalid_argument; database errors reach the caller.
namespace vardbro {

// Holds the patient's KUNDER row until database2's transaction ends (which
// must be open: std::logic_error otherwise). Every store of a patient's check
// takes it before DeleteCheck, so that two checks of one patient (the
// reception, the cash desk and the daily batch may check at the same moment)
// store one after the other and the data is always one check's whole answer.
// The row is only locked, never written, and readers of it are not held up.
// False when the patient is not in KUNDER.
bool LockPatientForCheckStore(const WriteBackServices& writeBack, int32_t patientnr);

// Removes everything stored for the patient (FKCHECKCOMMENTS only where the
// practice database has that table).
void DeleteCheck(const WriteBackServices& writeBack, int32_t patientnr);

// One cheque, numbered by the caller. A start or end date that was not given
// is stored as NULL.
void InsertPatientCheck(const WriteBackServices& writeBack, int32_t patientnr, int32_t nr, const tanden::ATBType& atb);
void InsertCheckDiagnosis(const WriteBackServices& writeBack, int32_t patientnr, int32_t nr,
                          std::string_view diagnosis);
void InsertCheckComment(const WriteBackServices& writeBack, int32_t patientnr, int32_t nr,
                        const tanden::CommentaryType& commentary);

// The patient's row of FKHIGHCOSTCONTRACT. Without an STB amount from FK, a
// special-dental-care decision that runs today (strictly between its start
// and end day) stores the setting ("FKSETTINGS", "MAXSTBAMOUNT") as the
// amount. A subscription's care-provider id or price that cannot be read is
// logged ("GeneralError_") and left NULL; the row is still written.
void InsertHighCostContract(const WriteBackServices& writeBack, int32_t patientnr, bool eligible,
                            const std::optional<tanden::PreAssessmentStb>& preAssessmentStb,
                            const std::optional<tanden::Decimal>& stbAmountAvailable,
                            const std::optional<tanden::SubscriptionShow2Type>& subscription,
                            const tanden::HighCostDetails2Type& highCostDetails, const tanden::Date& birthDate);

}  // namespace vardbro
