#pragma once

#include <cstdint>
#include <string_view>

#include "db/data_module.h"

// The pre-assessment form of a treatment plan (PATFHP): sent, not sent at all,
// and FK's answer. All on Database2, in the caller's transaction; database
// errors reach the caller.
namespace vardbro {

// FKLOPNR and SKICKATDATUM := now on the plan's forms not sent yet.
void Patfhp_Update(TDM2& dm, int32_t iTerapiplanNr, int32_t iFKLopNr);
// The plan is not sent to FK at all: sent, answered (now) and not approved
// ('F') in one step, on the forms not sent yet.
void Patfhp_Update_EjGodk(TDM2& dm, int32_t iTerapiplanNr, int32_t iFKLopNr);
// FK's answer on the form with that journal number: CLAIMID := sClaimId,
// BESVARAD := now, STATUS and FKGODKAND when given. Gives the form's
// TERAPIPLANNR. Throws std::runtime_error when no form has the number.
int32_t PatFhp_Update_AfterAnswerFK(TDM2& dm, int32_t iFKLopNr, std::string_view sClaimId, std::string_view sStatus,
                                    std::string_view sGodkand);

}  // namespace vardbro
