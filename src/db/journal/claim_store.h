#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/data_module.h"
#include "tanden/model/queued_answer_types.h"

// Stored submit-claim answers: an answer that could not be applied when it
// arrived waits in CLAIMHEAD (one row per journal number) and CLAIMLINES (one
// row per item result) until the claim-head retry applies it again.
namespace vardbro {

// PROCESSEDCOUNT: 0 … 9 failed attempts; a head counted up to
// kClaimHeadAttempts is left alone, and so is one that reached a final code.
inline constexpr int32_t kClaimHeadAttempts = 10;
inline constexpr int32_t kClaimHeadApplied = 100;            // "OK"
inline constexpr int32_t kClaimHeadBasketMissing = 200;      // "ERROR: Kundkorg saknas"
inline constexpr int32_t kClaimHeadProcessedManually = 300;  // "OK: Probably Processed Manually"

// CLAIMHEAD.CLAIMID, CLAIMLINES.REIMBURSMENTCOMMENT, CLAIMHEAD.PROCESSEDMESSAGE.
inline constexpr size_t kClaimIdColumn = 10;
inline constexpr size_t kReimbursementCommentColumn = 255;
inline constexpr size_t kProcessedMessageColumn = 32;

// The head of an answer, on database2 in the caller's transaction (a
// transaction of its own when none is open): the letters of the claim status
// (STATUS, FKGODKAND), the claim-id, the claim amount (NULL when FK gave none)
// and PROCESSEDCOUNT 0. Raises on any error, before writing when the answer
// does not fit: a claim-id longer than CLAIMID, an amount that is not a
// decimal. The v3 and v4 answers carry the same fields.
void WriteClaimHead3(DataModule& dm, int32_t fklopnr, const tanden::SubmitClaimResponse3Type& answer);
void WriteClaimHead(DataModule& dm, int32_t fklopnr, const tanden::SubmitClaimResponseFields& answer);

// One row per item result, in order, on database2 in the caller's transaction
// (its own when none is open), numbered from the counter ("CLAIMLINES",
// "LOPNR") on database3: the item-id as a number, the item status letter and,
// for a denied item ("D") only, FK's reimbursement comment cut to its column.
// Raises on any error; an item-id that is not a number raises before any line
// is written.
void WriteClaimLines3(DataModule& dm, int32_t fklopnr, const tanden::SubmitClaimResponse3Type& answer);
void WriteClaimLines(DataModule& dm, int32_t fklopnr, const tanden::SubmitClaimResponseFields& answer);

// The stored answer of a journal number, on database2: request-id from its
// journal row (empty when that row is gone), claim-id, claim amount as text
// ("." decimals) when stored, claim status from its letter (A, M, P; any other
// denied), and its item results in the order they were written (status from
// A, S, R, N; any other denied). Nothing when there is no head. Database errors
// raise.
std::optional<tanden::SubmitClaimResponseFields> ReadStoredClaimAnswer(DataModule& dm, int32_t fklopnr);

// The journal numbers of the heads still to be applied (PROCESSEDCOUNT set and
// below kClaimHeadAttempts), in ascending order, on database1.
std::vector<int32_t> UnprocessedClaimHeads(DataModule& dm);

// The outcome of an attempt, on database2 in whatever transaction is open
// there (its own when none is): a final code, or one more failed attempt. The
// message is cut to PROCESSEDMESSAGE so that the attempt is always counted.
// Errors raise; a journal number without a head changes nothing.
void SetClaimHeadProcessed(DataModule& dm, int32_t fklopnr, int32_t count, std::string_view message);
void CountClaimHeadAttempt(DataModule& dm, int32_t fklopnr, std::string_view message);

}  // namespace vardbro
