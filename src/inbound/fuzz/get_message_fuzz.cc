// A GetMessage answer is input from the network. Any bytes are read as the
// fetch loop reads an answer; what reads must go through everything that
// runs on it before the database does — the kinds in processing order, the
// empty-queue test, the result texts and status letters — without a crash,
// and keeping the answer as text (as every delivered answer is kept) must
// never change what is read from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <tuple>

#include "inbound/answer_kinds.h"
#include "operations/request/result_texts.h"
#include "tanden/model/document_text.h"
#include "tanden/model/elements.h"
#include "tanden/model/message_reader.h"
#include "tanden/model/status_letters.h"

namespace {

namespace tanden = vardbro::tanden;
using tanden::GetMessageResponseType;

void Require(bool holds) {
  if (!holds) std::abort();
}

// Two messages read alike: every field of the description equal.
template <class V>
bool SameValue(const V& a, const V& b);

template <tanden::Described T>
bool SameMessage(const T& a, const T& b) {
  return std::apply([&](const auto&... field) { return (SameValue(a.*field.member, b.*field.member) && ...); },
                    tanden::kFieldsOf<T>);
}

template <class V>
bool SameValue(const V& a, const V& b) {
  if constexpr (tanden::Described<V>) {
    return SameMessage(a, b);
  } else if constexpr (requires { a.has_value(); }) {
    return a.has_value() == b.has_value() && (!a || SameValue(*a, *b));
  } else if constexpr (requires {
                         a.size();
                         a[0];
                       } &&
                       !std::is_same_v<V, std::string>) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!SameValue(a[i], b[i])) return false;
    }
    return true;
  } else {
    return a == b;
  }
}

// The kinds the loop examines, in its order; the subscription answers are
// not among them.
constexpr std::string_view kProcessingOrder[] = {"PaymentSpecificationResponse.v2", "PreAssessmentClaimResponse.v3",
                                                 "PreAssessmentClaimResponse.v4",   "ClaimResponse",
                                                 "ReverseClaimResponse.v1",         "ReverseClaimResponse.v2",
                                                 "SubmitClaimResponse.v3",          "SubmitClaimResponse.v4",
                                                 "SendAttachmentResponse.v2",       "ErrorMessage",
                                                 "PreAssessmentSTBResponse.v3"};

// Each kind finds its own slot of the answer, and only a filled one; its
// name finds the kind again. The slots the loop never hands on are unknown
// by name.
void CheckKinds(const GetMessageResponseType& answer) {
  const auto& kinds = vardbro::AnswerKinds();
  Require(kinds.size() == std::size(kProcessingOrder));
  const auto* first = reinterpret_cast<const char*>(&answer);
  size_t parts = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const vardbro::AnswerKind& kind = kinds[i];
    Require(kind.slotName == kProcessingOrder[i]);
    Require(vardbro::AnswerKindNamed(kind.slotName) == &kind);
    const tanden::AsyncResponseContentType* part = kind.part(answer);
    if (part == nullptr) continue;
    ++parts;
    const auto* where = reinterpret_cast<const char*>(part);
    Require(where >= first && where < first + sizeof(answer));
  }
  const size_t filled = answer.paymentSpecificationResponseV2.has_value() +
                        answer.preAssessmentClaimResponseV3.has_value() +
                        answer.preAssessmentClaimResponseV4.has_value() + answer.claimResponse.has_value() +
                        answer.reverseClaimResponseV1.has_value() + answer.reverseClaimResponseV2.has_value() +
                        answer.submitClaimResponseV3.has_value() + answer.submitClaimResponseV4.has_value() +
                        answer.sendAttachmentResponseV2.has_value() + answer.errorMessage.has_value() +
                        answer.preAssessmentStbResponseV3.has_value();
  Require(parts == filled);
  for (std::string_view other :
       {"QueueEmptyResponse", "TestRoundTripResponse", "SubscriptionDentalCareNotificationResponse.v3",
        "SubscriptionDentalCareNotificationResponse.v4", "", "submitclaimresponse.v4"}) {
    Require(vardbro::AnswerKindNamed(other) == nullptr);
  }
  Require(vardbro::IsQueueEmpty(answer) ==
          (answer.queueEmptyResponse && (answer.queueEmptyResponse->requestId == tanden::kNoRequestId ||
                                         answer.queueEmptyResponse->requestId.empty())));
}

// A status FK gave has its one letter; one it did not give (missing, or a
// letter the model does not know) has none.
template <class Status>
void CheckLetter(Status status, const std::string& letter) {
  Require(letter.size() == (status == tanden::kNotGiven<Status> ? 0u : 1u));
}

// "OK:" exactly when there is nothing to say, "ERROR:" and the entries
// otherwise.
void CheckResultText(const std::string& text, bool somethingToSay) {
  if (!somethingToSay) {
    Require(text == "OK:");
  } else {
    Require(text.starts_with("ERROR:") && text.size() > std::string_view("ERROR:").size());
  }
}

template <class Items>
bool AnyDenied(const Items& items) {
  for (const auto& item : items) {
    if (item.status == decltype(item.status)::D) return true;
  }
  return false;
}

void CheckSubmission(const tanden::SubmitClaimResponseFields& answer) {
  const std::string letter = tanden::ClaimStatusLetter(answer.claimStatus);
  CheckLetter(answer.claimStatus, letter);
  if (!letter.empty()) Require(tanden::ClaimStatusFromLetter(letter) == answer.claimStatus);
  const std::string approval = tanden::ClaimApprovalLetter(answer.claimStatus);
  // The basket's verdict "F" is what makes the write-back list the denied items.
  Require((approval == "F") == (answer.claimStatus == tanden::ClaimStatusType::D));
  Require(approval.empty() == letter.empty());
  for (const tanden::ClaimItemResultType& item : answer.itemResult) {
    const std::string itemLetter = tanden::ItemStatusLetter(item.status);
    CheckLetter(item.status, itemLetter);
    if (!itemLetter.empty()) Require(tanden::ItemStatusFromLetter(itemLetter) == item.status);
  }
  const bool commented = !answer.commentary.empty();
  CheckResultText(vardbro::SubmitAnswerText(answer, false), commented);
  const std::string listed = vardbro::SubmitAnswerText(answer, true);
  CheckResultText(listed, commented || AnyDenied(answer.itemResult));
  for (const tanden::ClaimItemResultType& item : answer.itemResult) {
    if (item.status == tanden::ClaimItemStatusType::D) {
      Require(listed.find(" ITEMID" + item.itemId + "=") != std::string::npos);
    }
  }
}

void CheckPreAssessment(const tanden::PreAssessmentClaimResponseFields& answer) {
  const std::string letter = tanden::ClaimStatusLetter(answer.claimStatus);
  CheckLetter(answer.claimStatus, letter);
  if (!letter.empty()) Require(tanden::ClaimStatusFromLetter(letter) == answer.claimStatus);
  for (const tanden::PAClaimItemResultType& item : answer.itemResult) {
    CheckLetter(item.status, tanden::PAItemStatusLetter(item.status));
  }
  CheckResultText(vardbro::DeniedItemsText(answer, false), false);
  CheckResultText(vardbro::DeniedItemsText(answer, true), AnyDenied(answer.itemResult));
}

void CheckTexts(const GetMessageResponseType& answer) {
  if (answer.submitClaimResponseV3) CheckSubmission(*answer.submitClaimResponseV3);
  if (answer.submitClaimResponseV4) CheckSubmission(*answer.submitClaimResponseV4);
  if (answer.preAssessmentClaimResponseV3) CheckPreAssessment(*answer.preAssessmentClaimResponseV3);
  if (answer.preAssessmentClaimResponseV4) CheckPreAssessment(*answer.preAssessmentClaimResponseV4);
  if (answer.claimResponse) {
    const tanden::ClaimResponseType& claim = *answer.claimResponse;
    const std::string text = vardbro::FailedReimbursementText(claim);
    CheckResultText(text, !claim.failedReimbursement.empty());
    for (const tanden::ReimbursementType& failed : claim.failedReimbursement) {
      Require(text.find(" ITEMID" + failed.itemId + "=") != std::string::npos);
    }
  }
  if (answer.preAssessmentStbResponseV3) {
    const auto status = answer.preAssessmentStbResponseV3->paStbStatus;
    CheckLetter(status, tanden::StbStatusLetter(status));
  }
  if (answer.reverseClaimResponseV1) {
    CheckLetter(answer.reverseClaimResponseV1->status,
                tanden::ReverseStatusLetter(answer.reverseClaimResponseV1->status));
  }
  if (answer.reverseClaimResponseV2) {
    CheckLetter(answer.reverseClaimResponseV2->status,
                tanden::ReverseStatusLetter(answer.reverseClaimResponseV2->status));
  }
}

// The answer element kept as text, standing alone or taken out of a SOAP
// Body whose envelope declares the namespaces, reads as the answer did.
void CheckKeptText(std::string_view bytes, const GetMessageResponseType& answer) {
  pugi::xml_document document;
  tanden::detail::ParseDocument(document, bytes);
  const pugi::xml_node root = tanden::detail::FindMessageElement(document, tanden::GetMessageResponse::kElementName);
  const auto rereadAs = [&answer](const std::string& kept) {
    tanden::ReadingGaps gaps;
    const GetMessageResponseType reread = tanden::ReadAnswerText<tanden::GetMessageResponse>(kept, gaps);
    Require(SameMessage(reread, answer));
  };
  rereadAs(tanden::StandaloneElementText(root));

  pugi::xml_document envelope;
  pugi::xml_node outer = envelope.append_child("soap:Envelope");
  outer.append_attribute("xmlns:soap").set_value("http://www.w3.org/2003/05/soap-envelope");
  outer.append_attribute("xmlns:fk").set_value("urn:fk:tanden");
  outer.append_attribute("xmlns").set_value("urn:fk:tanden");
  pugi::xml_node body = outer.append_child("soap:Body");
  rereadAs(tanden::StandaloneElementText(body.append_copy(root)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  GetMessageResponseType answer;
  tanden::ReadingGaps gaps;
  try {
    answer = tanden::ReadAnswerText<tanden::GetMessageResponse>(bytes, gaps);
  } catch (const tanden::TandenMessageError&) {
    // Documents that are no answer are kept as they came and reported;
    // nothing runs on them.
    return 0;
  }
  // What an answer lacks is said where it stands, for the part it belongs to.
  for (const tanden::ReadingGap& gap : gaps) {
    Require(gap.where.starts_with(tanden::GetMessageResponse::kElementName) && !gap.what.empty());
  }
  CheckKinds(answer);
  CheckTexts(answer);
  CheckKeptText(bytes, answer);
  return 0;
}
