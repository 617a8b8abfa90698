#pragma once

#include <cstddef>
#include <string_view>

#include "tanden/model/answer_types.h"
#include "tanden/model/base_types.h"
#include "tanden/model/queued_answer_types.h"
#include "tanden/model/request_types.h"

// The element classes: the messages that stand as the element of a SOAP body.
// Each adds nothing to its type but the element's name, which is the class
// name with points for underscores.
namespace vardbro::tanden {

namespace detail {
template <std::size_t N>
struct DottedName {
  char text[N]{};
  constexpr explicit DottedName(const char (&className)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = className[i] == '_' ? '.' : className[i];
  }
  constexpr std::string_view view() const { return std::string_view(text, N - 1); }
};
}  // namespace detail

#define VARDBRO_TANDEN_ELEMENT(Class, Type)                              \
  struct Class : Type {                                                  \
    static constexpr detail::DottedName kDottedName{#Class};             \
    static constexpr std::string_view kElementName = kDottedName.view(); \
  }

// Requests.
VARDBRO_TANDEN_ELEMENT(FK_TV_RegisterPatientRequest, RegisterPatientRequestType);
VARDBRO_TANDEN_ELEMENT(FK_TV_GetMessageRequest, GetMessageRequestType);
VARDBRO_TANDEN_ELEMENT(FK_TV_TestConnectivityRequest, RequestType);
VARDBRO_TANDEN_ELEMENT(FK_TV_TestRoundTripRequest, TestRoundTripRequestType);
VARDBRO_TANDEN_ELEMENT(FK_TV_SendAttachmentRequest_v2, SendAttachmentRequest2Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_CheckPatientRequest_v3, CheckPatientRequest3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_CheckPatientRequest_v4, CheckPatientRequest3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_CheckPatientRequest_v5, CheckPatientRequest3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_PreAssessmentClaimRequest_v3, PreAssessmentClaimRequest3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_PreAssessmentClaimRequest_v4, PreAssessmentClaimRequest4Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_PreAssessmentSTBRequest_v3, PreAssessmentSTBRequest3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_StatisticalVisitRequest_v3, StatisticalVisitRequest3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_SubmitClaimRequest_v3, FullClaimRequest3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_SubmitClaimRequest_v4, FullClaimRequest4Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_ValidateClaimRequest_v3, FullClaimRequest3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_ValidateClaimRequest_v4, FullClaimRequest4Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_SubscriptionDentalCareNotification_v3, SubscriptionDentalCareNotificationRequest3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_SubscriptionDentalCareNotification_v4, SubscriptionDentalCareNotificationRequest4Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_ReverseClaimRequest_v2, ReverseClaimRequestType);

// Answers.
VARDBRO_TANDEN_ELEMENT(FK_TV_RegisterPatientResponse, RegisterPatientResponseType);
VARDBRO_TANDEN_ELEMENT(FK_TV_GetMessageResponse, GetMessageResponseType);
VARDBRO_TANDEN_ELEMENT(FK_TV_TestConnectivityResponse, TestConnectivityResponseType);
VARDBRO_TANDEN_ELEMENT(FK_TV_ReceiptResponse, ReceiptType);
VARDBRO_TANDEN_ELEMENT(FK_TV_CheckPatientResponse_v3, CheckPatientResponse3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_CheckPatientResponse_v4, CheckPatientResponse3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_CheckPatientResponse_v5, CheckPatientResponse5Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_ValidateClaimResponse_v3, ValidateClaimResponse3Type);
VARDBRO_TANDEN_ELEMENT(FK_TV_ValidateClaimResponse_v4, ValidateClaimResponse4Type);

// The detail of FK's SOAP faults.
VARDBRO_TANDEN_ELEMENT(FK_TV_ErrorResponse, ErrorResponseType);

#undef VARDBRO_TANDEN_ELEMENT

template <class... T>
struct TypeList {};

// Every element class, for whatever must cover them all (the schema).
using AllElementClasses =
    TypeList<FK_TV_RegisterPatientRequest, FK_TV_GetMessageRequest, FK_TV_TestConnectivityRequest,
             FK_TV_TestRoundTripRequest, FK_TV_SendAttachmentRequest_v2, FK_TV_CheckPatientRequest_v3,
             FK_TV_CheckPatientRequest_v4, FK_TV_CheckPatientRequest_v5, FK_TV_PreAssessmentClaimRequest_v3,
             FK_TV_PreAssessmentClaimRequest_v4, FK_TV_PreAssessmentSTBRequest_v3, FK_TV_StatisticalVisitRequest_v3,
             FK_TV_SubmitClaimRequest_v3, FK_TV_SubmitClaimRequest_v4, FK_TV_ValidateClaimRequest_v3,
             FK_TV_ValidateClaimRequest_v4, FK_TV_SubscriptionDentalCareNotification_v3,
             FK_TV_SubscriptionDentalCareNotification_v4, FK_TV_ReverseClaimRequest_v2, FK_TV_RegisterPatientResponse,
             FK_TV_GetMessageResponse, FK_TV_TestConnectivityResponse, FK_TV_ReceiptResponse,
             FK_TV_CheckPatientResponse_v3, FK_TV_CheckPatientResponse_v4, FK_TV_CheckPatientResponse_v5,
             FK_TV_ValidateClaimResponse_v3, FK_TV_ValidateClaimResponse_v4, FK_TV_ErrorResponse>;

}  // namespace vardbro::tanden
