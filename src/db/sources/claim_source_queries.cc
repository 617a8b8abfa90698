/*
 * Builds the set of read queries, binding each to one of three connections and to its statement
 * lines. Once<Build> is instantiated per builder function and keeps a function-local static shared
 * pointer. As a result, every ClaimSourceQueries object reuses the same immutable line vector, and
 * each builder runs at most once per process. After all members exist, the constructor links two
 * detail queries to their masters.
 */
#include "db/sources/claim_source_queries.h"

#include "db/sources/source_sql.h"

namespace vardbro {

namespace {

// Every data module runs the same statements: each is put together once per
// process and its lines shared by the modules' queries.
template <std::vector<std::string> (*Build)()>
SqlLines Once() {
  // Initialisation of a function-local static runs on the first call only, and C++ guarantees it
  // happens once even when threads race. Later calls just copy the shared pointer.
  static const SqlLines kLines = std::make_shared<const std::vector<std::string>>(Build());
  return kLines;
}

}  // namespace

// Members are initialised in their declaration order in the header, not in the order of this list.
// Each query is tied for good to the connection passed here: database1, database2 or database4.
ClaimSourceQueries::ClaimSourceQueries(Connection& database1, Connection& database2, Connection& database4)
    : patient(database1, Once<source_sql::Patient>()),
      toothCounts(database1, Once<source_sql::ToothCounts>()),
      bookedPatients(database4, Once<source_sql::BookedPatients>()),
      agencyClinics(database1, Once<source_sql::AgencyClinics>()),
      clinicHeads(database2, Once<source_sql::ClinicHeads>()),
      clinicHeadsOfOrganisation(database2, Once<source_sql::ClinicHeadsOfOrganisation>()),
      clinicHeadOfClinic(database2, Once<source_sql::ClinicHeadOfClinic>()),
      clinicCertificate(database1, Once<source_sql::ClinicCertificate>()),
      formsToSend(database1, Once<source_sql::FormsToSend>()),
      currentForm(database1, Once<source_sql::CurrentForm>()),
      formTreatments(database1, Once<source_sql::FormTreatments>()),
      planVisitDates(database1, Once<source_sql::PlanVisitDates>()),
      planVisitTreatments(database1, Once<source_sql::PlanVisitTreatments>()),
      planPriceByDate(database1, Once<source_sql::PlanPriceByDate>()),
      planPriceInPeriod(database1, Once<source_sql::PlanPriceInPeriod>()),
      stbApplicationsToSend(database1, Once<source_sql::StbApplicationsToSend>()),
      pricePeriods(database1, Once<source_sql::PricePeriods>()),
      basketByDate(database1, Once<source_sql::BasketByDate>()),
      basketOldPriceList(database1, Once<source_sql::BasketOldPriceList>()),
      basketInPeriod(database1, Once<source_sql::BasketInPeriod>()),
      basketDateAndClinic(database1, Once<source_sql::BasketDateAndClinic>()),
      basketReversal(database1, Once<source_sql::BasketReversal>()),
      registrationTreatments(database1, Once<source_sql::RegistrationTreatments>()),
      unsentStbStatistics(database1, Once<source_sql::UnsentStbStatistics>()),
      statisticsVisit(database1, Once<source_sql::StatisticsVisit>()),
      unsentAttachments(database2, Once<source_sql::UnsentAttachments>()),
      unsentAttachment(database2, Once<source_sql::UnsentAttachment>()),
      unsentAttachmentItems(database2, Once<source_sql::UnsentAttachmentItems>()),
      attachmentsOfRequest(database2, Once<source_sql::AttachmentsOfRequest>()),
      clinicOfClaim(database2, Once<source_sql::ClinicOfClaim>()) {
  // Both links are set in the body, after every member is constructed. From then on currentForm
  // follows the current formsToSend row, and unsentAttachmentItems follows the current
  // unsentAttachment row.
  currentForm.SetMasterSource(&formsToSend);
  unsentAttachmentItems.SetMasterSource(&unsentAttachment);
}

}  // namespace vardbro
