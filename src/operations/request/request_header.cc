#include "operations/request/request_header.h"

#include <string>

#include "operations/request/request_ids.h"
#include "util/clean_id.h"
#include "util/text.h"

namespace vardbro {

namespace {

template <class Request>
void SetClinicAndUser(Request& request, std::string_view orgnr, std::string_view clinicId, std::string_view userId) {
  request.clinic_id = tanden::Decimal(std::string(clinicId));
  SetOrganisationAndUser(request, orgnr, userId);
}

template <class Request>
void SetClinicDentistAndUser(Request& request, std::string_view orgnr, std::string_view clinicId,
                             std::string_view dentistId, std::string_view userId) {
  SetClinicAndUser(request, orgnr, clinicId, userId);
  request.dentist_id = CleanId(dentistId);
}

template <class Claim>
void SetReference(Claim& request, std::string_view lateReason, std::string_view externalId) {
  if (Trim(lateReason).empty()) {
    request.late_sending_reason.reset();
  } else {
    request.late_sending_reason = std::string(lateReason);
  }
  request.external_id = std::string(externalId);
}

}  // namespace

void SetRequestDefaults(tanden::RequestType& request, std::string_view programVersion, bool setPlaceholderUser) {
  request.vendor_name = std::string(kVendorName);
  request.product_name = std::string(kProductName);
  request.version_number = std::string(programVersion);
  request.organization_number = tanden::Decimal(std::string(kPlaceholderOrganizationNumber));
  request.request_id = NewRequestId();
  if (setPlaceholderUser) request.user_id = std::string(kPlaceholderUserId);
}

void SetOrganisationAndUser(tanden::RequestType& request, std::string_view orgnr, std::string_view userId) {
  request.user_id = CleanId(userId);
  if (!Trim(orgnr).empty()) request.organization_number = tanden::Decimal(CleanId(orgnr));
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

void SetClaimReference(tanden::FullClaimRequest3Type& request, std::string_view lateReason,
                       std::string_view externalId) {
  SetReference(request, lateReason, externalId);
}

void SetClaimReference(tanden::FullClaimRequest4Type& request, std::string_view lateReason,
                       std::string_view externalId) {
  SetReference(request, lateReason, externalId);
}

}  // namespace vardbro
