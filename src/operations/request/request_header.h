#pragma once

#include <string_view>

#include "tanden/model/request_types.h"

// The header every TANDEN request carries, and the claim's reference to the
// basket or plan it was made from.
namespace vardbro {

inline constexpr std::string_view kVendorName = "Norvida AB";
inline constexpr std::string_view kProductName = "Norvida Vardbro 2017";
// Stands in the header until SetRequestHeader puts the clinic's organisation
// number there; no organisation has it (ten zeros).
inline constexpr std::string_view kPlaceholderOrganizationNumber = "0000000000";
// The user-id of the connectivity test, the one request sent without a real
// user: Skatteverket's published test identity number (Tolvan Tolvansson),
// so that it has the form of a personal identity number and is nobody's.
inline constexpr std::string_view kPlaceholderUserId = "191212121212";

// vendor-name, product-name, version-number (`programVersion`, the text
// Get_Version answers), the placeholder organisation number, a new request-id
// and, with `setPlaceholderUser`, the placeholder user-id.
void SetRequestDefaults(tanden::RequestType& request, std::string_view programVersion, bool setPlaceholderUser);

// Completes the header of a request made for a clinic: clinic-id as given
// (not cleaned), user-id := CleanId(userId), dentist-id := CleanId(dentistId)
// where the type has one, and organization-number := CleanId(orgnr) unless
// orgnr is blank, which leaves the placeholder in place.
void SetRequestHeader(tanden::FullClaimRequest3Type& request, std::string_view orgnr, std::string_view clinicId,
                      std::string_view dentistId, std::string_view userId);
void SetRequestHeader(tanden::FullClaimRequest4Type& request, std::string_view orgnr, std::string_view clinicId,
                      std::string_view dentistId, std::string_view userId);
void SetRequestHeader(tanden::PreAssessmentClaimRequest3Type& request, std::string_view orgnr,
                      std::string_view clinicId, std::string_view dentistId, std::string_view userId);
void SetRequestHeader(tanden::PreAssessmentClaimRequest4Type& request, std::string_view orgnr,
                      std::string_view clinicId, std::string_view dentistId, std::string_view userId);
void SetRequestHeader(tanden::StatisticalVisitRequest3Type& request, std::string_view orgnr, std::string_view clinicId,
                      std::string_view userId);
void SetRequestHeader(tanden::PreAssessmentSTBRequest3Type& request, std::string_view orgnr, std::string_view clinicId,
                      std::string_view userId);
void SetRequestHeader(tanden::GetMessageRequestType& request, std::string_view orgnr, std::string_view clinicId,
                      std::string_view userId);

// The requests made for an organisation rather than a clinic (the patient
// check and the registration): user-id := CleanId(userId) and
// organization-number := CleanId(orgnr) unless orgnr is blank.
void SetOrganisationAndUser(tanden::RequestType& request, std::string_view orgnr, std::string_view userId);

// late-sending-reason := lateReason (left out when blank: no reason is given)
// and external-id := externalId (patient number followed by basket or plan
// number).
void SetClaimReference(tanden::FullClaimRequest3Type& request, std::string_view lateReason,
                       std::string_view externalId);
void SetClaimReference(tanden::FullClaimRequest4Type& request, std::string_view lateReason,
                       std::string_view externalId);

}  // namespace vardbro
