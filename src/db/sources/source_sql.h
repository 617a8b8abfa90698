#pragma once

#include <string>
#include <vector>

// The statements of the claim source queries, one function a query, giving
// its lines. Grouped by family, each family in a file of its own.
namespace vardbro::source_sql {

// Patients and clinics (patient_clinic_sql.cc).
std::vector<std::string> Patient();
std::vector<std::string> ToothCounts();
std::vector<std::string> BookedPatients();
std::vector<std::string> AgencyClinics();
std::vector<std::string> ClinicHeads();
std::vector<std::string> ClinicHeadsOfOrganisation();
std::vector<std::string> ClinicHeadOfClinic();
std::vector<std::string> ClinicCertificate();
// Therapy codes of a diagnosis and an FK code, for GetICD10TerapiKod: the
// mapping of a price period, and the general ICD-10 mapping (whose rows are
// matched on the diagnosis code by the caller, as numbers).
std::vector<std::string> FKKOPPLINGARTerapiKod();
std::vector<std::string> ICD10TerapiKandidater();

// Treatment plans and pre-assessments (treatment_plan_sql.cc).
std::vector<std::string> FormsToSend();
std::vector<std::string> CurrentForm();
std::vector<std::string> FormTreatments();
std::vector<std::string> PlanVisitDates();
std::vector<std::string> PlanVisitTreatments();
std::vector<std::string> PlanPriceByDate();
std::vector<std::string> PlanPriceInPeriod();
std::vector<std::string> StbApplicationsToSend();
std::vector<std::string> PricePeriods();

// Cash-desk baskets (basket_sql.cc).
std::vector<std::string> BasketByDate();
std::vector<std::string> BasketOldPriceList();
std::vector<std::string> BasketInPeriod();
std::vector<std::string> BasketDateAndClinic();
std::vector<std::string> BasketReversal();

// Statistical visits (statistics_sql.cc).
std::vector<std::string> RegistrationTreatments();
std::vector<std::string> UnsentStbStatistics();
std::vector<std::string> StatisticsVisit();

// Attachments (attachment_sql.cc).
std::vector<std::string> UnsentAttachments();
std::vector<std::string> UnsentAttachment();
std::vector<std::string> UnsentAttachmentItems();
std::vector<std::string> AttachmentsOfRequest();
std::vector<std::string> ClinicOfClaim();

}  // namespace vardbro::source_sql
