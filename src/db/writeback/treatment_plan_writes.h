#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/writes/write_back_services.h"
#include "tanden/model/enumerations.h"

// Treatment plans (TERAPIPLAN), their therapies (TPTERAPI) and visits
// (TPTILLFALLE): what was sent and FK's verdicts. All on Database2, in the
// caller's transaction; errors reach the caller. Amount texts are read with
// "." as decimal separator; one that is no amount throws
// std::invalid_argument before anything is written.
namespace vardbro {

// What one validation writes on a treatment plan. Each call says every
// value: nothing is carried over from an earlier call.
struct TerapiplanUpdate {
  int32_t terapiplannr = 0;
  int32_t fklopnr = 0;
  // FK's amount, "." as decimal separator; empty writes NULL (FK gave none).
  std::string claimAmount{};
  // SENASTEGODKAND := today when approved, else NULL.
  bool approvedToday = false;
  // FHPFLAGG := this when given ("" clears it); not given leaves the flag.
  std::optional<std::string> fhpFlag{};
};

// The plan's FKLOPNR, CLAIMAMOUNT, SENASTEGODKAND and FHPFLAGG (the practice
// applications call it UpdateTerapiplan_Init + UpdateTerapiplan_ExecSql).
// An amount that is no amount throws before anything is written.
void UpdateTerapiplan(const WriteBackServices& writeBack, const TerapiplanUpdate& update);

// FKGODKAND := "T" or "F" on one therapy of the plan.
void TpTerapi_Update_SetGodkand(const WriteBackServices& writeBack, int32_t iTerapiplanNr, bool bGodkand,
                                int32_t iUnikNr);
// Every therapy number of the list approved, in list order. A text that is no
// number throws before any therapy is written.
void TpTerapi_Update_MarkAllAsGodkand(const WriteBackServices& writeBack, int32_t iTerapiplanNr,
                                      const std::vector<std::string>& slTerapi);
// ITEMID := the item-id the therapy got in the request.
void TpTerapi_Update_SkickatFK_2b(const WriteBackServices& writeBack, int32_t iTreatmentsCount, int32_t iUnikNr);
// FK's verdict on the therapy with that item-id: FKGODKAND and STATUS :=
// PAItemStatusLetter(cisStatus); REIMBURSMENTCOMMENT := the comment for a
// denied item (D), otherwise "".
void TpTerapi_Update_AfterAnswerFK_3(const WriteBackServices& writeBack, int32_t iTerapiplanNr,
                                     std::string_view sItemId, tanden::PAClaimItemStatusType cisStatus,
                                     std::string_view comment);

// The visit was sent: FKLOPNR, SKICKATDATUM := today.
void TpTillfalle1_Update(const WriteBackServices& writeBack, int32_t iFKLopNr, int32_t iTillfalleNr,
                         int32_t iTerapiplanNr);
// FK's answer for the visit: claimamount (NULL when FK gave none),
// fkgodkand "T"/"F", svarsdatum := today.
void TpTillfalle2_Update(const WriteBackServices& writeBack, int32_t iFKLopNr, int32_t iTillfalleNr,
                         std::string_view sClaimAmount, bool bFKGodkand);

}  // namespace vardbro
