/*
 * Retries submission answers kept in CLAIMHEAD. ProcessClaimHead walks the organisation slots,
 * connects to each slot's database that has an orgnr and calls ReadClaimHead for every unprocessed
 * claim head there. ReadClaimHead either marks the head as processed manually or rebuilds the
 * answer as the type of the release in use. It then applies that answer with freshAnswer false, so
 * the outcome is recorded on the head instead of being stored again. Errors are logged per answer,
 * so one failure does not stop the others.
 */
#include "inbound/claim_heads.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "db/connect/organisation_slots.h"
#include "db/journal/basket_lookups.h"
#include "db/journal/claim_store.h"
#include "inbound/claim_responses.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Default-constructs the answer type and assigns the stored fields to its
// SubmitClaimResponseFields part. Any members outside that part keep their defaults.
template <class Answer>
void ApplyStored(AnswerScope& scope, const tanden::SubmitClaimResponseFields& stored,
                 void (*process)(AnswerScope&, const Answer*, bool)) {
  Answer answer;
  static_cast<tanden::SubmitClaimResponseFields&>(answer) = stored;
  process(scope, &answer, false);
}

}  // namespace

void ReadClaimHead(AnswerScope& scope, int32_t fklopnr) {
  DataModule& dm = scope.dm;
  try {
    // The basket already has an amount, so applying the answer again is not needed.
    if (BasketClaimAmountIsSet(dm, fklopnr)) {
      SetClaimHeadProcessed(dm, fklopnr, kClaimHeadProcessedManually, "OK: Probably Processed Manually");
      return;
    }
    const int release = scope.run.fkRelease;
    // Any release other than 4 or 5 throws, and the throw is logged below.
    if (release != 4 && release != 5) throw std::runtime_error("Fel FKVersion: SubmitClaimResponse = nil");
    const std::optional<tanden::SubmitClaimResponseFields> stored = ReadStoredClaimAnswer(dm, fklopnr);
    if (!stored) throw std::runtime_error("no stored answer has journal number " + std::to_string(fklopnr));
    // Release 5 applies the stored answer through the v4 path, release 4 through the v3 path.
    if (release == 5) {
      ApplyStored<tanden::SubmitClaimResponseFields>(scope, *stored, &ProcessSubmitClaimResponseV4);
    } else {
      ApplyStored<tanden::SubmitClaimResponse3Type>(scope, *stored, &ProcessSubmitClaimResponseV3);
    }
  } catch (const std::exception& error) {
    // Errors are logged and swallowed, so the caller's loop goes on to the next head.
    dm.LogError(std::string("Error in ReadClaimHead: ") + error.what(), "GeneralError_");
  }
}

void ProcessClaimHead(const AgencyServices& services) {
  CommandContext context;
  try {
    DataModule dm(services.owner, context);
    FetchRun run;
    run.fkRelease = services.fkRelease();
    // One scope serves every slot, while dm is reconnected to each slot's database in turn.
    AnswerScope scope{run, dm};
    for (int number = 1; number <= kBatchOrganisationSlots; ++number) {
      const OrganisationSlot slot = ReadOrganisationSlot(number, services.owner.dataLinkDirectory);
      // Slots without an orgnr, or whose database cannot be reached, are skipped.
      if (Trim(slot.orgnr).empty() || !ConnectOrganisationSlot(dm, slot)) continue;
      for (const int32_t fklopnr : UnprocessedClaimHeads(dm)) ReadClaimHead(scope, fklopnr);
    }
  } catch (const std::exception& error) {
    // An error outside ReadClaimHead, such as constructing the DataModule, ends the whole pass and
    // is logged through the owner's reporting.
    services.owner.reporting.LogError(std::string("Error in ProcessClaimHead: ") + error.what(), "GeneralError_", 0);
  }
}

}  // namespace vardbro
