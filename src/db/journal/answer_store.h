#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/data_module.h"

// The durable store of the answers FK delivered (table FKSVAR). FK removes an
// answer from its queue when GetMessage hands it over, so every delivered
// answer part is stored and committed before it is processed, and marked
// settled in the same transaction as its write-back: applied exactly once,
// applied again after a crash, never lost.
namespace vardbro {

// FKSVAR.STATUS.
enum class AnswerState : char {
  Pending = 'P',         // stored, not yet applied
  Applied = 'A',         // written back
  ClaimHead = 'C',       // handed over to the stored claim answers (CLAIMHEAD)
  Unreadable = 'U',      // could not be read; kept for an operator
  FailedTooOften = 'F',  // failed the allowed number of attempts; kept for an operator
};

// The one-letter text stored in FKSVAR.STATUS.
std::string AnswerStateLetter(AnswerState state);

// FKSVAR.MEDDELANDE.
inline constexpr size_t kAnswerMessageColumn = 255;

// An answer part as GetMessage delivered it.
struct DeliveredAnswerRecord {
  std::string orgnr;                         // the organisation whose queue was read
  std::string clinicId;                      // the clinic-id asked for
  std::string requestId;                     // the answer part's request-id
  std::string slotName;                      // the slot's XML name, e.g. "SubmitClaimResponse.v4"
  std::string text;                          // the answer's XML as it came
  AnswerState state = AnswerState::Pending;  // Pending, or Unreadable
  std::string message;                       // why it is unreadable; empty otherwise
};

// Stores one answer under a new number from the counter ("FKSVAR", "SVARNR"),
// in a transaction of its own on database3, committed before it returns; the
// caller's work on database2 does not touch it. Returns SVARNR. Raises on any
// failure, so no processing starts for an answer that is not stored; also when
// a transaction is already open on database3 (the counter would commit it),
// and for a state other than Pending or Unreadable. The answer's text is kept
// whole; the descriptive columns are cut to their widths, so that an odd
// request-id never keeps an answer from being stored.
int32_t StoreDeliveredAnswer(DataModule& dm, const DeliveredAnswerRecord& record);

// Whether FKSVAR holds this answer part already: the same request-id, kind
// and text. An answer kept again after a crash (from the file it was set
// aside in) then skips the parts stored before, so none is kept twice. Read on
// database3; raises on failure.
bool IsAnswerKept(DataModule& dm, const DeliveredAnswerRecord& record);

// Thrown by SettleAnswer when the answer is no longer pending: another run
// settled it first.
class AnswerAlreadySettled : public std::runtime_error {
 public:
  explicit AnswerAlreadySettled(int32_t svarnr);
  int32_t AnswerNumber() const { return svarnr_; }

 private:
  int32_t svarnr_;
};

// Marks a pending answer settled (STATUS := state, KLAR := now) inside the
// caller's open database2 transaction, the one that holds its write-back. The
// update waits for a concurrent settler's transaction; when the answer is no
// longer pending it throws AnswerAlreadySettled, and the caller rolls its
// write-back back. Raises std::logic_error when no transaction is open on
// database2 or the state is Pending.
void SettleAnswer(DataModule& dm, int32_t svarnr, AnswerState state);

// A stored answer still to be applied.
struct PendingAnswer {
  int32_t svarnr = 0;
  std::string requestId;
  std::string slotName;
  std::string text;
  int32_t attempts = 0;  // failed attempts so far (FORSOK)
};

// The pending answers in the order they were stored, read on database1
// without beginning a transaction.
std::vector<PendingAnswer> PendingAnswers(DataModule& dm);

// Counts a failed attempt of a pending answer in a transaction of its own on
// database3 (committed whatever the caller's database2 transaction does):
// FORSOK + 1, MEDDELANDE := message cut to its column, and STATUS "F" once
// FORSOK reaches `limit`. Returns the new FORSOK. An answer that is no longer
// pending keeps its count and state (its FORSOK is returned). Raises on
// failure, for an unknown number, a limit below 1, and when a transaction is
// already open on database3.
int32_t CountFailedAttempt(DataModule& dm, int32_t svarnr, std::string_view message, int32_t limit);

}  // namespace vardbro
