#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/data_module.h"
#include "tanden/model/enumerations.h"

// Treatment plans (TERAPIPLAN), their therapies (TPTERAPI) and visits
// (TPTILLFALLE): what was sent and FK's verdicts. All on Database2, in the
// caller's transaction; errors reach the caller. Amount texts are read with
// "." as decimal separator; one that is no amount throws
// std::invalid_argument before anything is written.
namespace vardbro {

// Which plan the next UpdateTerapiplan_ExecSql writes, and its journal number.
// Nothing is executed.
void UpdateTerapiplan_Init(TDM2& dm, int32_t iFKLopNr, int32_t iTerapiplanNr);
// Writes the plan set by UpdateTerapiplan_Init: claimamount when sClaimAmount
// is given, senastegodkand := today when bWriteDate, fhpflagg := "" when
// bClearFhpFlag and then := sFhpFlag when given. What a call does not set is
// written as the module's previous call left it (NULL when never set).
void UpdateTerapiplan_ExecSql(TDM2& dm, std::string_view sClaimAmount, bool bWriteDate, bool bClearFhpFlag,
                              std::string_view sFhpFlag);

// FKGODKAND := "T" or "F" on one therapy of the plan.
void TpTerapi_Update_SetGodkand(TDM2& dm, int32_t iTerapiplanNr, bool bGodkand, int32_t iUnikNr);
// Every therapy number of the list approved, in list order. A text that is no
// number throws before any therapy is written.
void TpTerapi_Update_MarkAllAsGodkand(TDM2& dm, int32_t iTerapiplanNr, const std::vector<std::string>& slTerapi);
// ITEMID := the item-id the therapy got in the request.
void TpTerapi_Update_SkickatFK_2b(TDM2& dm, int32_t iTreatmentsCount, int32_t iUnikNr);
// FK's verdict on the therapy with that item-id: FKGODKAND and STATUS :=
// PAItemStatusLetter(cisStatus); REIMBURSMENTCOMMENT := the comment for a
// denied item (D), otherwise "".
void TpTerapi_Update_AfterAnswerFK_3(TDM2& dm, int32_t iTerapiplanNr, std::string_view sItemId,
                                     tanden::PAClaimItemStatusType cisStatus, std::string_view comment);

// The visit was sent: FKLOPNR, SKICKATDATUM := today.
void TpTillfalle1_Update(TDM2& dm, int32_t iFKLopNr, int32_t iTillfalleNr, int32_t iTerapiplanNr);
// FK's answer for the visit: claimamount when given, fkgodkand "T"/"F",
// svarsdatum := today.
void TpTillfalle2_Update(TDM2& dm, int32_t iFKLopNr, int32_t iTillfalleNr, std::string_view sClaimAmount,
                         bool bFKGodkand);

}  // namespace vardbro
