/*
 * Fills the header fields of outgoing requests. SetRequestDefaults sets vendor, product, version,
 * a placeholder organization number and a new request id, and optionally a placeholder user. The
 * SetRequestHeader overloads then set the clinic, the user and a non-blank organisation number,
 * and for claims and pre-assessments also the dentist. SetClaimReference sets a full claim's
 * late-sending reason and external id. Calling SetRequestDefaults after the header would put the
 * placeholders back.
 */
#include "operations/request/request_header.h"

#include <string>

#include "operations/request/request_ids.h"
#include "util/clean_id.h"
#include "util/text.h"

namespace vardbro {

namespace {

template <class Request>
void SetClinicAndUser(Request& request, std::string_view orgnr, std::string_view clinicId, std::string_view userId) {
  // The clinic id is used as given, while the dentist, the user and the organisation number are
  // passed through CleanId.
  request.clinicId = tanden::Decimal(std::string(clinicId));
  SetOrganisationAndUser(request, orgnr, userId);
}

template <class Request>
void SetClinicDentistAndUser(Request& request, std::string_view orgnr, std::string_view clinicId,
                             std::string_view dentistId, std::string_view userId) {
  SetClinicAndUser(request, orgnr, clinicId, userId);
  request.dentistId = CleanId(dentistId);
}

template <class Claim>
void SetReference(Claim& request, std::string_view lateReason, std::string_view externalId) {
  // A blank reason clears any earlier reason instead of sending blanks.
  if (Trim(lateReason).empty()) {
    request.lateSendingReason.reset();
  } else {
    request.lateSendingReason = std::string(lateReason);
  }
  // The external id is copied as given, even when empty.
  request.externalId = std::string(externalId);
}

}  // namespace

void SetRequestDefaults(tanden::RequestType& request, std::string_view programVersion, bool setPlaceholderUser) {
  request.vendorName = std::string(kVendorName);
  request.productName = std::string(kProductName);
  request.versionNumber = std::string(programVersion);
  request.organizationNumber = tanden::Decimal(std::string(kPlaceholderOrganizationNumber));
  // Each call takes a new id from NewRequestId.
  request.requestId = NewRequestId();
  // Without the flag, userId keeps whatever it already held.
  if (setPlaceholderUser) request.userId = std::string(kPlaceholderUserId);
}

void SetOrganisationAndUser(tanden::RequestType& request, std::string_view orgnr, std::string_view userId) {
  request.userId = CleanId(userId);
  // A blank orgnr keeps the earlier number, such as the placeholder from SetRequestDefaults.
  if (!Trim(orgnr).empty()) request.organizationNumber = tanden::Decimal(CleanId(orgnr));
}

void SetRequestHeader(tanden::FullClaimRequest3Type& request, std::string_view orgnr, std::string_view clinicId,
                      std::string_view dentistId, std::string_view userId) {
  SetClinicDentistAndUser(request, orgnr, clinicId, dentistId, userId);
}

void SetRequestHeader(tanden::FullClaimRequest4Type& request, std::string_view orgnr, std::string_view clinicId,
                      std::string_view dentistId, std::string_view userId) {
  SetClinicDentistAndUser(request, orgnr, clinicId, dentistId, userId);
}

void SetRequestHeader(tanden::PreAssessmentClaimRequest3Type& request, std::string_view orgnr,
                      std::string_view clinicId, std::string_view dentistId, std::string_view userId) {
  SetClinicDentistAndUser(request, orgnr, clinicId, dentistId, userId);
}

void SetRequestHeader(tanden::PreAssessmentClaimRequest4Type& request, std::string_view orgnr,
                      std::string_view clinicId, std::string_view dentistId, std::string_view userId) {
  SetClinicDentistAndUser(request, orgnr, clinicId, dentistId, userId);
}

// Statistical visits, STB pre-assessments and message requests carry no dentist.
void SetRequestHeader(tanden::StatisticalVisitRequest3Type& request, std::string_view orgnr, std::string_view clinicId,
                      std::string_view userId) {
  SetClinicAndUser(request, orgnr, clinicId, userId);
}

void SetRequestHeader(tanden::PreAssessmentSTBRequest3Type& request, std::string_view orgnr, std::string_view clinicId,
                      std::string_view userId) {
  SetClinicAndUser(request, orgnr, clinicId, userId);
}

void SetRequestHeader(tanden::GetMessageRequestType& request, std::string_view orgnr, std::string_view clinicId,
                      std::string_view userId) {
  SetClinicAndUser(request, orgnr, clinicId, userId);
}

// Only full claims, v3 and v4, take a reference.
void SetClaimReference(tanden::FullClaimRequest3Type& request, std::string_view lateReason,
                       std::string_view externalId) {
  SetReference(request, lateReason, externalId);
}

void SetClaimReference(tanden::FullClaimRequest4Type& request, std::string_view lateReason,
                       std::string_view externalId) {
  SetReference(request, lateReason, externalId);
}

}  // namespace vardbro
