#pragma once

#include <string>
#include <vector>

// The statements of the claim source queries, one function a query, giving
// its lines. Grouped by family, each family in a file of its own.
namespace vardbro::source_sql {

// Patients and clinics (patient_clinic_sql.cc).
std::vector<std::string> ADOQKunder();
std::vector<std::string> ADOQAntalTander();
std::vector<std::string> ADOQCheckPatVilja();
std::vector<std::string> qryKlinikId();
std::vector<std::string> ADOQKlinikChef();
std::vector<std::string> ADOQKlinikCheffromOrgnr();
std::vector<std::string> ADOQKlinikChefFromTrkliniknr();
std::vector<std::string> QKLINIKCERTIFIKAT();
// Therapy codes of a diagnosis and an FK code, for GetICD10TerapiKod: the
// mapping of a price period, and the general ICD-10 mapping (whose rows are
// matched on the diagnosis code by the caller, as numbers).
std::vector<std::string> FKKOPPLINGARTerapiKod();
std::vector<std::string> ICD10TerapiKandidater();

// Treatment plans and pre-assessments (treatment_plan_sql.cc).
std::vector<std::string> ADOQFHP();
std::vector<std::string> ADOQFHPenpost();
std::vector<std::string> ADOQFHP1();
std::vector<std::string> ADOTerapiplan();
std::vector<std::string> ADOTerapiplan1();
std::vector<std::string> ADOQFHP2G2();
std::vector<std::string> ADOQFHP2G4();
std::vector<std::string> ADOQFHPSTB();
std::vector<std::string> QPRISPERIODER();

// Cash-desk baskets (basket_sql.cc).
std::vector<std::string> qryTerapiSirkaG2NYA();
std::vector<std::string> qryTerapiSirkaG2OLD();
std::vector<std::string> qryTerapiSirkaG4();
std::vector<std::string> QGETDATUMKLINIKFROMKUNDKORG();
std::vector<std::string> QREVERSECLAIM();

// Statistical visits (statistics_sql.cc).
std::vector<std::string> QALLATERAPIERPERREGISTRERING();
std::vector<std::string> QOSKICKADSTBSTATISTIK();
std::vector<std::string> QUPDATEPATFHB();

// Attachments (attachment_sql.cc).
std::vector<std::string> QUNSENTFKATTACHMENTS();
std::vector<std::string> QONEUNSENTFKATTACHMENT();
std::vector<std::string> QUNSENTFKATTACHMENTITEMS();
std::vector<std::string> QUPDATEFKSENDATTACHMENT();
std::vector<std::string> QGETKLINIKFROMCLAIMID();

}  // namespace vardbro::source_sql
