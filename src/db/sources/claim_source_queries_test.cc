/*
 * Opens every query of ClaimSourceQueries on the demo clinic's data, then checks that the columns
 * its callers read exist and whether any rows come back. Each QueryCase pairs a member pointer
 * with the parameters to bind, the expected columns and the expected emptiness. The first test
 * walks all cases in turn, binding parameters, opening and closing. The other two check the master
 * links: currentForm stepping with formsToSend, and unsentAttachmentItems following
 * unsentAttachment when it is reopened with new parameters.
 */
#include "db/sources/claim_source_queries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/data_module_harness.h"

namespace vardbro {
namespace {

using Parameters = std::vector<std::pair<std::string, FieldValue>>;

// Gives a datetime at midnight of the given date, the form the date parameters are bound in.
FieldValue Day(int year, int month, int day) { return FieldValue::DateTime({{year, month, day, 0, 0, 0}, 0}); }
FieldValue Int(int64_t value) { return FieldValue::Integer(value); }
FieldValue Text(std::string value) { return FieldValue::Text(std::move(value)); }

// One row of the table the first test walks.
struct QueryCase {
  const char* name;
  // A pointer to member, so one table can name every query; the test applies it to the module's
  // sources with .*.
  SqlQuery ClaimSourceQueries::*query;
  Parameters parameters;
  std::vector<std::string> columns;  // what the callers read
  // Whether the demo data gives at least one row for these parameters. The test demands an exact
  // match, so a change that adds rows to an empty case, or empties a full one, fails as well.
  bool demoHasRows;
};

// Every query of the sources, opened on the demo clinic with the parameters
// its callers set.
std::vector<QueryCase> QueryCases() {
  using Q = ClaimSourceQueries;
  // Parameter names must match the statements' placeholders. Where one value is given under
  // numbered names (terapiplannr1 to 4, datum1 to 4, claimid to claimid3), each name is bound
  // separately. The basket queries take kundkorgnr as text, as clients send it. currentForm and
  // unsentAttachmentItems are checked through their masters in the tests below.
  return {
      {"patient",
       &Q::patient,
       {{"PATIENTNR", Int(1003)}},
       {"PERSONNR", "FOREIGN_ID", "KOD", "FODELSEDAG", "F_RNAMN", "EFTERNAMN"},
       true},
      {"toothCounts",
       &Q::toothCounts,
       {{"PATIENTNR", Int(1001)}},
       {"PATIENTNR", "DATUM", "TOTALANTAL", "OBEHANDLADE"},
       true},
      {"bookedPatients", &Q::bookedPatients, {{"datum", Day(2026, 12, 14)}}, {"PATIENTNR"}, true},
      {"agencyClinics", &Q::agencyClinics, {}, {"LEVNR1", "KLINIKNR", "ORGNR", "PERSONNR"}, true},
      {"clinicHeads", &Q::clinicHeads, {}, {"PERSONNR", "ORGNR", "LEVNR1"}, true},
      {"clinicHeadsOfOrganisation",
       &Q::clinicHeadsOfOrganisation,
       {{"orgnr", Text("556677-8899")}},
       {"PERSONNR"},
       true},
      {"clinicHeadOfClinic",
       &Q::clinicHeadOfClinic,
       {{"kliniknr", Int(1)}},
       {"KLINIK", "PERSONNR", "ORGNR", "LEVNR1"},
       true},
      {"clinicCertificate",
       &Q::clinicCertificate,
       {{"sKlinikid", Int(1)}},
       {"CERTDATA", "PASSWD", "STARTDATUM", "SLUTDATUM", "SERIENUMMER"},
       false},
      {"formsToSend", &Q::formsToSend, {}, {"TERAPIPLANNR", "FKLOPNR", "LOPNR"}, true},
      {"formTreatments",
       &Q::formTreatments,
       {{"terapiplannr1", Int(6001)},
        {"terapiplannr2", Int(6001)},
        {"terapiplannr3", Int(6001)},
        {"terapiplannr4", Int(6001)}},
       {"terapiplannr", "uniknr",     "fkbelopp",   "patientnr", "personnr", "foreign_id", "levnr1",
        "orgnr",        "vardgivare", "klinikchef", "kod",       "egetpris", "ANTAL_MIN",  "diagnoskod",
        "altkod",       "TANDPOS",    "TANDNAMN",   "REGNR",     "YNR",      "TANDFROM",   "nykod",
        "DATUM",        "tpttandnr",  "tpttandpos", "KAKNR",     "kliniknr"},
       true},
      {"planVisitDates",
       &Q::planVisitDates,
       {{"terapiplannr1", Text("6001")}, {"regnr1", Text("5003")}, {"patientnr1", Text("1002")}},
       {"DATUM"},
       true},
      {"planVisitTreatments",
       &Q::planVisitTreatments,
       {{"terapiplannr1", Text("6001")},
        {"regnr1", Text("5003")},
        {"patientnr1", Text("1002")},
        {"datum11", Day(2027, 1, 1)},
        {"datum12", Day(2027, 1, 31)}},
       {"TERAPIPLANNR", "USED_STB_AMOUNT", "IGNORE_ABOMANG",  "CHECKUSAGE",  "HIGHCOSTRESET",
        "TERREGNR",     "UNIKNR",          "FKBELOPP",        "PATIENTNR",   "PERSONNR",
        "FOREIGN_ID",   "LEVNR1",          "VARDGIVARE",      "KLINIKCHEF",  "REFERRAL",
        "KOD",          "EGETPRIS",        "ANTAL_MIN",       "DIAGNOSKOD",  "ALTKOD",
        "TANDPOS",      "TANDNAMN",        "REGNR",           "YNR",         "TANDFROM",
        "NYKOD",        "DATUM",           "TERAPIPLANDATUM", "BEHSTBKOD",   "LOPNR",
        "TPTTANDNR",    "TPTTANDPOS",      "KAKNR",           "TILLFALLENR", "ORGNR",
        "KLINIKNR",     "STBKOD"},
       true},
      {"planPriceByDate",
       &Q::planPriceByDate,
       {{"UNIKNR", Int(8002)}},
       {"SUBVENTIONSNR", "SUBNR", "ENAMN", "SUBNAMN", "BELOPP_AUTO", "BELOPP_MAN", "TRKLINIK", "UNIKNR", "BELOPP",
        "LTERSATTNING", "BERAKNINGSMODELL", "SUBVENTIONSTYP", "REFERENSPRIS", "KLINIKPRIS", "ANTALMIN", "ATGGRUPPNR",
        "FK_KOD", "KLINIKNR"},
       true},
      {"planPriceInPeriod",
       &Q::planPriceInPeriod,
       {{"UNIKNR", Int(8002)}, {"prisperiodnr", Int(2)}},
       {"SUBVENTIONSNR", "SUBNR", "ENAMN", "SUBNAMN", "BELOPP_AUTO", "BELOPP_MAN", "TRKLINIK", "UNIKNR", "BELOPP",
        "LTERSATTNING", "BERAKNINGSMODELL", "SUBVENTIONSTYP", "REFERENSPRIS", "KLINIKPRIS", "ANTALMIN", "FK_KOD",
        "KLINIKNR"},
       true},
      {"stbApplicationsToSend",
       &Q::stbApplicationsToSend,
       {},
       {"FKLOPNR", "LOPNR", "TERAPIPLANNR", "KOD", "PATIENTNR", "PERSONNR", "FOREIGN_ID", "LEVNR1", "ORGNR",
        "VARDGIVARE", "KLINIKCHEF", "KLINIKNR"},
       false},
      {"pricePeriods",
       &Q::pricePeriods,
       {{"datum1", Day(2026, 11, 2)},
        {"datum2", Day(2026, 11, 2)},
        {"datum3", Day(2026, 11, 2)},
        {"datum4", Day(2026, 11, 2)},
        {"kliniknr", Int(1)}},
       {"PRISPERIODNR", "GILTIGFRAN", "GILTIGTILL", "KLINIK", "INDEXNR"},
       true},
      {"basketByDate",
       &Q::basketByDate,
       {{"kundkorgnr", Text("4001")}},
       {"VERIFIKATIONNR",  "uniknr",         "claimid",    "patientnr", "personnr",    "foreign_id",
        "levnr1",          "vardgivare",     "klinikchef", "kod",       "diagnoskod",  "altkod",
        "LOPNR",           "STBKOD",         "TANDPOS",    "TANDNAMN",  "REGNR",       "YNR",
        "TANDFROM",        "nykod",          "DATUM",      "tpttandnr", "tpttandpos",  "KAKNR",
        "regdatum",        "fk_kod",         "APRIS",      "ANTAL",     "grundbelopp", "CHECKUSAGE",
        "HIGHCOSTRESET",   "KUNDKORGNR",     "LATEREASON", "SUBNAMN",   "KLINIKNR",    "ORGNR",
        "USED_STB_AMOUNT", "IGNORE_ABOMANG", "REFERRAL"},
       true},
      {"basketOldPriceList",
       &Q::basketOldPriceList,
       {{"kundkorgnr", Text("4001")}},
       {"VERIFIKATIONNR", "uniknr",     "claimid",    "patientnr",  "personnr", "foreign_id",  "levnr1",
        "vardgivare",     "klinikchef", "kod",        "diagnoskod", "altkod",   "TANDPOS",     "TANDNAMN",
        "REGNR",          "YNR",        "TANDFROM",   "nykod",      "DATUM",    "tpttandnr",   "tpttandpos",
        "KAKNR",          "regdatum",   "fk_kod",     "APRIS",      "ANTAL",    "grundbelopp", "CHECKUSAGE",
        "HIGHCOSTRESET",  "KUNDKORGNR", "LATEREASON", "SUBNAMN",    "KLINIKNR", "ORGNR"},
       true},
      {"basketInPeriod",
       &Q::basketInPeriod,
       {{"kundkorgnr", Text("4001")}, {"prisperiodnr", Int(2)}},
       {"VERIFIKATIONNR",  "uniknr",         "claimid",    "patientnr", "personnr",    "foreign_id",
        "levnr1",          "vardgivare",     "klinikchef", "kod",       "diagnoskod",  "altkod",
        "LOPNR",           "STBKOD",         "nykod",      "DATUM",     "tpttandnr",   "tpttandpos",
        "regdatum",        "fk_kod",         "APRIS",      "ANTAL",     "grundbelopp", "CHECKUSAGE",
        "HIGHCOSTRESET",   "KUNDKORGNR",     "LATEREASON", "SUBNAMN",   "KLINIKNR",    "ORGNR",
        "USED_STB_AMOUNT", "IGNORE_ABOMANG", "REFERRAL"},
       true},
      {"basketDateAndClinic", &Q::basketDateAndClinic, {{"kundkorgnr", Text("4001")}}, {"DATUM", "TRKLINIKNR"}, true},
      {"basketReversal",
       &Q::basketReversal,
       {{"kundkorgnr", Text("4001")}},
       {"LEVNR1", "KLINIKNR", "CLAIMID", "REV_CLAIM_SKICKADDATUM"},
       true},
      {"registrationTreatments",
       &Q::registrationTreatments,
       {{"lopnr", Int(5001)}},
       {"uniknr",     "claimid",    "kon",      "patientnr",  "personnr", "foreign_id", "levnr1",
        "vardgivare", "klinikchef", "kod",      "diagnoskod", "altkod",   "TANDPOS",    "TANDNAMN",
        "REGNR",      "FK_KOD",     "YNR",      "TANDFROM",   "nykod",    "DATUM",      "tpttandnr",
        "tpttandpos", "KAKNR",      "regdatum", "KLINIKNR",   "ORGNR",    "EULAND"},
       true},
      {"unsentStbStatistics",
       &Q::unsentStbStatistics,
       {},
       {"KOD", "PATIENTNR", "LOPNR", "TERAPIPLANNR", "PATFHBLOPNR"},
       false},
      {"statisticsVisit",
       &Q::statisticsVisit,
       {{"lopnr", Int(1)}, {"terapiplannr", Int(6001)}, {"patientnr", Int(1002)}},
       {"LOPNR", "REGNR", "PATIENTNR", "SKICKADTILLFK"},
       false},
      {"unsentAttachments", &Q::unsentAttachments, {}, {"PATIENTNR", "LOPNR", "REQUESTID"}, false},
      {"unsentAttachment",
       &Q::unsentAttachment,
       {{"patientnr", Int(1001)}, {"lopnr", Int(1)}},
       {"PATIENTNR", "LOPNR", "TRANSAKTIONSID"},
       false},
      {"attachmentsOfRequest",
       &Q::attachmentsOfRequest,
       {{"requestid", Text("x")}},
       {"REQUESTID", "SKICKAD", "E_STATUS"},
       false},
      {"clinicOfClaim",
       &Q::clinicOfClaim,
       {{"claimid", Text("c")}, {"claimid2", Text("c")}, {"claimid3", Text("c")}},
       {"KLINIKNR"},
       false},
  };
}

using ClaimSourceQueriesTest = testing::DemoClinicTest;

TEST_F(ClaimSourceQueriesTest, EveryStatementRunsAndGivesTheColumnsItsCallersRead) {
  // Each case's opened query is closed at the end of its iteration.
  for (const QueryCase& test : QueryCases()) {
    SCOPED_TRACE(test.name);
    // Binds the table's member pointer to this module's own sources.
    SqlQuery& query = module_->sources.*test.query;
    // Parameters are set before Open. A case with none opens its statement as it stands.
    for (const auto& [name, value] : test.parameters) query.ParamByName(name).SetValue(value);
    ASSERT_NO_THROW(query.Open());
    // Only presence is checked here, not type or value. The streamed column name says which column
    // is absent.
    for (const std::string& column : test.columns) EXPECT_TRUE(query.FindField(column)) << column;
    // With demoHasRows true, a case fails if it returns no rows; with false, it fails if it
    // returns any.
    EXPECT_EQ(!query.IsEmpty(), test.demoHasRows);
    query.Close();
  }
}

// The demo data already holds one unsent form of plan 6001. This test adds a signed, unsent LOPNR
// 2 and a sent LOPNR 3, so exactly two forms should be listed.
TEST_F(ClaimSourceQueriesTest, TheFormQueryFollowsTheCurrentUnsentForm) {
  // A second signed form of the plan, and a sent one that is not listed.
  database_->Execute(
      "INSERT INTO PATFHP (TERAPIPLANNR, LOPNR, PATIENTNR, REGNR, TRKLINIKNR, SPECIALIST, SIGNERAD, SKICKATDATUM) "
      "VALUES (6001, 2, 1002, 6001, 1, 2, 'T', NULL), (6001, 3, 1002, 6001, 1, 2, 'T', '2026-11-20')");
  ClaimSourceQueries& sources = module_->sources;
  // The master is opened first, so the detail has a current master row to follow when it opens.
  sources.formsToSend.Open();
  sources.currentForm.Open();
  ASSERT_EQ(sources.formsToSend.RecordCount(), 2);
  std::vector<int64_t> forms;
  // No First() call: after Open the master already stands on its first row.
  for (; !sources.formsToSend.Eof(); sources.formsToSend.Next()) {
    // Each Next() on the master re-reads the detail, which must then hold exactly the form of the
    // master's current LOPNR.
    ASSERT_EQ(sources.currentForm.RecordCount(), 1);
    EXPECT_EQ(sources.currentForm.FieldByName("TERAPIPLANNR").AsInteger(), 6001);
    EXPECT_EQ(sources.currentForm.FieldByName("LOPNR").AsInteger(),
              sources.formsToSend.FieldByName("LOPNR").AsInteger());
    forms.push_back(sources.currentForm.FieldByName("LOPNR").AsInteger());
  }
  EXPECT_EQ(forms.size(), 2u);
  // Two different LOPNRs show the detail moved to the second form rather than repeating the first.
  EXPECT_NE(forms[0], forms[1]);
  // Once the master is past its last row, the detail has no master row to match and comes back
  // empty.
  EXPECT_TRUE(sources.currentForm.IsEmpty());  // past the last form
}

TEST_F(ClaimSourceQueriesTest, AttachmentItemsAreThoseOfTheOpenAttachmentInTheirOrder) {
  // Attachment 1's items are inserted with LOPNR 2 before LOPNR 1. The expected order a.pdf, b.pdf
  // must therefore come from the query's ordering, not from insertion order.
  database_->Execute(
      "INSERT INTO FK_ATTACHMENTS (PATIENTNR, LOPNR) VALUES (1001, 1), (1001, 2);"
      "INSERT INTO FK_ATTACHMENTITEMS (ATTLOPNR, LOPNR, FILNAMN) VALUES (1, 2, 'b.pdf'), (1, 1, 'a.pdf'),"
      " (2, 1, 'c.pdf')");
  ClaimSourceQueries& sources = module_->sources;
  // Each call closes the master, rebinds it to the given attachment and reopens it. The detail
  // then reflects only that attachment.
  const auto itemsOf = [&sources](int attachment) {
    sources.unsentAttachment.Close();
    sources.unsentAttachment.ParamByName("patientnr").SetAsInteger(1001);
    sources.unsentAttachment.ParamByName("lopnr").SetAsInteger(attachment);
    sources.unsentAttachment.Open();
    SqlQuery& items = sources.unsentAttachmentItems;
    // The items query is opened only on the first call. Later calls rely on reopening the master
    // to refresh it through the master link.
    if (!items.Active()) items.Open();  // from then on it follows the attachment
    std::vector<std::string> names;
    for (items.First(); !items.Eof(); items.Next()) names.push_back(items.FieldByName("FILNAMN").AsString());
    return names;
  };
  EXPECT_EQ(itemsOf(1), (std::vector<std::string>{"a.pdf", "b.pdf"}));
  EXPECT_EQ(itemsOf(2), (std::vector<std::string>{"c.pdf"}));
  // Attachment 3 does not exist, so the master is empty and the items follow it to an empty list.
  EXPECT_EQ(itemsOf(3), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace vardbro
