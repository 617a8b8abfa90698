/*
 * Binds each TANDEN message type to the element name it stands under in a SOAP body. A macro
 * derives a struct from the type and adds only kElementName. Several elements reuse one type, so
 * versions or operations with the same content differ only by name. AllElementClasses gathers the
 * classes in a TypeList, an empty tag holding only types, for code that must visit each of them.
 */
#pragma once

#include <string_view>

#include "tanden/model/answer_types.h"
#include "tanden/model/base_types.h"
#include "tanden/model/queued_answer_types.h"
#include "tanden/model/request_types.h"

// The element classes: the messages that stand as the element of a SOAP body.
// Each adds nothing to its type but the element's name, which FK reads and
// which therefore stays exactly as TANDEN spells it.
namespace vardbro::tanden {

// The struct inherits its type's Fields() and kTypeName unchanged, so it reads and writes exactly
// like the type, apart from the element name.
#define VARDBRO_TANDEN_ELEMENT(Class, Type, elementName)          \
  struct Class : Type {                                           \
    static constexpr std::string_view kElementName = elementName; \
  }

// Requests.
VARDBRO_TANDEN_ELEMENT(RegisterPatientRequest, RegisterPatientRequestType, "FK.TV.RegisterPatientRequest");
VARDBRO_TANDEN_ELEMENT(GetMessageRequest, GetMessageRequestType, "FK.TV.GetMessageRequest");
// Has no type of its own and carries only RequestType's attributes.
VARDBRO_TANDEN_ELEMENT(TestConnectivityRequest, RequestType, "FK.TV.TestConnectivityRequest");
VARDBRO_TANDEN_ELEMENT(TestRoundTripRequest, TestRoundTripRequestType, "FK.TV.TestRoundTripRequest");
VARDBRO_TANDEN_ELEMENT(SendAttachmentRequestV2, SendAttachmentRequest2Type, "FK.TV.SendAttachmentRequest.v2");
VARDBRO_TANDEN_ELEMENT(CheckPatientRequestV3, CheckPatientRequest3Type, "FK.TV.CheckPatientRequest.v3");
// v3, v4 and v5 of the patient check share CheckPatientRequest3Type, so only the element name
// tells them apart.
VARDBRO_TANDEN_ELEMENT(CheckPatientRequestV4, CheckPatientRequest3Type, "FK.TV.CheckPatientRequest.v4");
VARDBRO_TANDEN_ELEMENT(CheckPatientRequestV5, CheckPatientRequest3Type, "FK.TV.CheckPatientRequest.v5");
VARDBRO_TANDEN_ELEMENT(PreAssessmentClaimRequestV3, PreAssessmentClaimRequest3Type,
                       "FK.TV.PreAssessmentClaimRequest.v3");
VARDBRO_TANDEN_ELEMENT(PreAssessmentClaimRequestV4, PreAssessmentClaimRequest4Type,
                       "FK.TV.PreAssessmentClaimRequest.v4");
VARDBRO_TANDEN_ELEMENT(PreAssessmentStbRequestV3, PreAssessmentSTBRequest3Type, "FK.TV.PreAssessmentSTBRequest.v3");
VARDBRO_TANDEN_ELEMENT(StatisticalVisitRequestV3, StatisticalVisitRequest3Type, "FK.TV.StatisticalVisitRequest.v3");
// Submit and Validate share the full-claim types per version, so the same fields go out under
// either element.
VARDBRO_TANDEN_ELEMENT(SubmitClaimRequestV3, FullClaimRequest3Type, "FK.TV.SubmitClaimRequest.v3");
VARDBRO_TANDEN_ELEMENT(SubmitClaimRequestV4, FullClaimRequest4Type, "FK.TV.SubmitClaimRequest.v4");
VARDBRO_TANDEN_ELEMENT(ValidateClaimRequestV3, FullClaimRequest3Type, "FK.TV.ValidateClaimRequest.v3");
VARDBRO_TANDEN_ELEMENT(ValidateClaimRequestV4, FullClaimRequest4Type, "FK.TV.ValidateClaimRequest.v4");
VARDBRO_TANDEN_ELEMENT(SubscriptionDentalCareNotificationV3, SubscriptionDentalCareNotificationRequest3Type,
                       "FK.TV.SubscriptionDentalCareNotification.v3");
VARDBRO_TANDEN_ELEMENT(SubscriptionDentalCareNotificationV4, SubscriptionDentalCareNotificationRequest4Type,
                       "FK.TV.SubscriptionDentalCareNotification.v4");
VARDBRO_TANDEN_ELEMENT(ReverseClaimRequestV2, ReverseClaimRequestType, "FK.TV.ReverseClaimRequest.v2");

// Answers.
VARDBRO_TANDEN_ELEMENT(RegisterPatientResponse, RegisterPatientResponseType, "FK.TV.RegisterPatientResponse");
VARDBRO_TANDEN_ELEMENT(GetMessageResponse, GetMessageResponseType, "FK.TV.GetMessageResponse");
VARDBRO_TANDEN_ELEMENT(TestConnectivityResponse, TestConnectivityResponseType, "FK.TV.TestConnectivityResponse");
// The generic receipt, while the connectivity and register-patient answers keep receipt-derived
// types of their own.
VARDBRO_TANDEN_ELEMENT(ReceiptResponse, ReceiptType, "FK.TV.ReceiptResponse");
VARDBRO_TANDEN_ELEMENT(CheckPatientResponseV3, CheckPatientResponse3Type, "FK.TV.CheckPatientResponse.v3");
// The v4 answer reuses the v3 type; only v5 adds FK's commentary.
VARDBRO_TANDEN_ELEMENT(CheckPatientResponseV4, CheckPatientResponse3Type, "FK.TV.CheckPatientResponse.v4");
VARDBRO_TANDEN_ELEMENT(CheckPatientResponseV5, CheckPatientResponse5Type, "FK.TV.CheckPatientResponse.v5");
VARDBRO_TANDEN_ELEMENT(ValidateClaimResponseV3, ValidateClaimResponse3Type, "FK.TV.ValidateClaimResponse.v3");
VARDBRO_TANDEN_ELEMENT(ValidateClaimResponseV4, ValidateClaimResponse4Type, "FK.TV.ValidateClaimResponse.v4");

// The detail of FK's SOAP faults.
VARDBRO_TANDEN_ELEMENT(ErrorResponse, ErrorResponseType, "FK.TV.ErrorResponse");

#undef VARDBRO_TANDEN_ELEMENT

// An empty struct whose only content is its type parameters.
template <class... T>
struct TypeList {};

// Every element class, for whatever must cover them all (the schema).
using AllElementClasses =
    TypeList<RegisterPatientRequest, GetMessageRequest, TestConnectivityRequest, TestRoundTripRequest,
             SendAttachmentRequestV2, CheckPatientRequestV3, CheckPatientRequestV4, CheckPatientRequestV5,
             PreAssessmentClaimRequestV3, PreAssessmentClaimRequestV4, PreAssessmentStbRequestV3,
             StatisticalVisitRequestV3, SubmitClaimRequestV3, SubmitClaimRequestV4, ValidateClaimRequestV3,
             ValidateClaimRequestV4, SubscriptionDentalCareNotificationV3, SubscriptionDentalCareNotificationV4,
             ReverseClaimRequestV2, RegisterPatientResponse, GetMessageResponse, TestConnectivityResponse,
             ReceiptResponse, CheckPatientResponseV3, CheckPatientResponseV4, CheckPatientResponseV5,
             ValidateClaimResponseV3, ValidateClaimResponseV4, ErrorResponse>;

}  // namespace vardbro::tanden
