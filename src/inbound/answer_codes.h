#pragma once

#include <cstdint>

// The status codes an answer leaves in its journal row's QUICKREQUESTCOUNT
// (any of them ends the quick polling of that request, which stops below 10).
// The outcomes of a stored claim answer are in db/journal/claim_store.h.
namespace vardbro {

// Quick run: the answer arrived (written before it is applied) or failed.
inline constexpr int32_t kQuickPaymentReceived = 1002;
inline constexpr int32_t kQuickPaymentFailed = 3002;
inline constexpr int32_t kQuickPreAssessmentReceived = 1004;
inline constexpr int32_t kQuickPreAssessmentFailed = 3004;
inline constexpr int32_t kQuickStbPreAssessmentReceived = 1005;
inline constexpr int32_t kQuickClaimReceived = 1005;
inline constexpr int32_t kQuickClaimFailed = 3005;
inline constexpr int32_t kQuickReversalReceived = 1006;
inline constexpr int32_t kQuickReversalFailed = 3006;
inline constexpr int32_t kQuickSubmitReceived = 1007;
inline constexpr int32_t kQuickSubmitCartMissing = 3377;
inline constexpr int32_t kQuickSubmitFailed = 3007;
inline constexpr int32_t kQuickAttachmentReceived = 1015;
inline constexpr int32_t kQuickAttachmentFailed = 3015;
inline constexpr int32_t kQuickErrorMessage = 3000;

// Other runs: the answer was applied (QuickRequestDone).
inline constexpr int32_t kPreAssessmentProcessed = 2004;
inline constexpr int32_t kClaimProcessed = 2005;
inline constexpr int32_t kReversalProcessed = 2006;
inline constexpr int32_t kSubmitProcessed = 2007;
inline constexpr int32_t kAttachmentProcessed = 2015;

}  // namespace vardbro
