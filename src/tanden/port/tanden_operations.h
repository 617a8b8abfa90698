/*
 * Lists every TANDEN operation in a constexpr table that the port and its tests read: the code
 * name, the dotted external name, the request and answer element names and the action path. The
 * port looks entries up by code name at compile time through TandenOperationNamed. It joins
 * actionPath to the action host to make the SOAP action and matches answerElement against the
 * answer Body. The port test walks the table in order and expects one port method per entry in the
 * same order, so a new operation needs an entry here, a method on the port and a call in the test.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "tanden/model/elements.h"

// The operations of TandenPortType: their external names, the elements they
// carry and the paths of their SOAP actions.
namespace vardbro::tanden {

// Every field is a string_view, which lets the whole table be constexpr.
struct TandenOperation {
  // The code name is the external name with its dots written as underscores, a rule the port test
  // checks for each entry.
  std::string_view name;          // "FK_TV_GetMessage"
  std::string_view externalName;  // "FK.TV.GetMessage"
  // The names of the element the port writes and of the one it reads back; many operations share
  // ReceiptResponse as their answer.
  std::string_view requestElement;
  std::string_view answerElement;
  // Appended to the action host unchanged, so it starts with "/"; it is not derived from the name,
  // as "/ws/SendAttachment2" for SendAttachment_v2 shows.
  std::string_view actionPath;  // after the action host; empty: the action is sent empty
};

// In the port's order, which is also the order in which the actions were
// registered; CheckPatientV5, last, never got one.
inline constexpr std::array<TandenOperation, 19> kTandenOperations{{
    {"FK_TV_RegisterPatient", "FK.TV.RegisterPatient", RegisterPatientRequest::kElementName,
     RegisterPatientResponse::kElementName, "/ws/RegisterPatient"},
    {"FK_TV_GetMessage", "FK.TV.GetMessage", GetMessageRequest::kElementName, GetMessageResponse::kElementName,
     "/ws/GetMessage"},
    {"FK_TV_TestConnectivity", "FK.TV.TestConnectivity", TestConnectivityRequest::kElementName,
     TestConnectivityResponse::kElementName, "/ws/TestConnectivity"},
    {"FK_TV_TestRoundTrip", "FK.TV.TestRoundTrip", TestRoundTripRequest::kElementName, ReceiptResponse::kElementName,
     "/ws/TestRoundTrip"},
    {"FK_TV_SendAttachment_v2", "FK.TV.SendAttachment.v2", SendAttachmentRequestV2::kElementName,
     ReceiptResponse::kElementName, "/ws/SendAttachment2"},
    {"FK_TV_CheckPatient_v3", "FK.TV.CheckPatient.v3", CheckPatientRequestV3::kElementName,
     CheckPatientResponseV3::kElementName, "/ws/CheckPatient3"},
    {"FK_TV_PreAssessmentClaim_v3", "FK.TV.PreAssessmentClaim.v3", PreAssessmentClaimRequestV3::kElementName,
     ReceiptResponse::kElementName, "/ws/PreAssessmentClaim3"},
    {"FK_TV_PreAssessmentSTB_v3", "FK.TV.PreAssessmentSTB.v3", PreAssessmentStbRequestV3::kElementName,
     ReceiptResponse::kElementName, "/ws/PreAssessmentSTB3"},
    {"FK_TV_StatisticalVisit_v3", "FK.TV.StatisticalVisit.v3", StatisticalVisitRequestV3::kElementName,
     ReceiptResponse::kElementName, "/ws/StatisticalVisit3"},
    {"FK_TV_SubmitClaim_v3", "FK.TV.SubmitClaim.v3", SubmitClaimRequestV3::kElementName, ReceiptResponse::kElementName,
     "/ws/SubmitClaim3"},
    {"FK_TV_SubscriptionDentalCare_v3", "FK.TV.SubscriptionDentalCare.v3",
     SubscriptionDentalCareNotificationV3::kElementName, ReceiptResponse::kElementName, "/ws/SubscriptionDentalCare3"},
    {"FK_TV_ValidateClaim_v3", "FK.TV.ValidateClaim.v3", ValidateClaimRequestV3::kElementName,
     ValidateClaimResponseV3::kElementName, "/ws/ValidateClaim3"},
    {"FK_TV_ReverseClaim_v2", "FK.TV.ReverseClaim.v2", ReverseClaimRequestV2::kElementName,
     ReceiptResponse::kElementName, "/ws/ReverseClaim2"},
    {"FK_TV_SubscriptionDentalCare_v4", "FK.TV.SubscriptionDentalCare.v4",
     SubscriptionDentalCareNotificationV4::kElementName, ReceiptResponse::kElementName, "/ws/SubscriptionDentalCare4"},
    {"FK_TV_SubmitClaim_v4", "FK.TV.SubmitClaim.v4", SubmitClaimRequestV4::kElementName, ReceiptResponse::kElementName,
     "/ws/SubmitClaim4"},
    {"FK_TV_PreAssessmentClaim_v4", "FK.TV.PreAssessmentClaim.v4", PreAssessmentClaimRequestV4::kElementName,
     ReceiptResponse::kElementName, "/ws/PreAssessmentClaim4"},
    {"FK_TV_ValidateClaim_v4", "FK.TV.ValidateClaim.v4", ValidateClaimRequestV4::kElementName,
     ValidateClaimResponseV4::kElementName, "/ws/ValidateClaim4"},
    {"FK_TV_CheckPatient_v4", "FK.TV.CheckPatient.v4", CheckPatientRequestV4::kElementName,
     CheckPatientResponseV4::kElementName, "/ws/CheckPatient4"},
    {"FK_TV_CheckPatient_v5", "FK.TV.CheckPatient.v5", CheckPatientRequestV5::kElementName,
     CheckPatientResponseV5::kElementName, ""},
}};

// The operation of that name; a name outside the table does not compile.
consteval const TandenOperation& TandenOperationNamed(std::string_view name) {
  // A linear search, which runs only during constant evaluation because the function is consteval.
  for (const TandenOperation& operation : kTandenOperations) {
    if (operation.name == name) return operation;
  }
  // A throw cannot be evaluated in a constant expression, so a call with an unknown name fails to
  // compile instead of failing at run time.
  throw "no TANDEN operation of that name";
}

}  // namespace vardbro::tanden
