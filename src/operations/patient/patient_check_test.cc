/*
 * Tests two choices that follow from the FK release. The first is which patient-check version a
 * release and the FKCHECKCOMMENTS setting select. The second is how the cheques of an answer are
 * numbered under each version. Each test walks a table of cases and names the failing case in its
 * message.
 */
#include "operations/patient/patient_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace vardbro {
namespace {

// Per the table, releases 3 and 4 give V3 whatever the setting, while release 5 gives V5 when
// comments are kept and V4 when they are not.
TEST(PatientCheckTest, TheReleaseAndTheDatabaseChooseTheVersion) {
  struct Case {
    int release;
    bool keepsComments;
    PatientCheckVersion version;
  } cases[] = {
      {4, false, PatientCheckVersion::V3}, {4, true, PatientCheckVersion::V3},  {3, true, PatientCheckVersion::V3},
      {5, true, PatientCheckVersion::V5},  {5, false, PatientCheckVersion::V4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePatientCheckVersion(c.release, c.keepsComments), c.version)
        << "release " << c.release << (c.keepsComments ? " with" : " without") << " FKCHECKCOMMENTS";
  }
}

// A cheque with nothing set but its end date, which is all these cases vary.
tanden::ATBType EndingOn(int year, int month, int day) {
  tanden::ATBType cheque;
  cheque.endDate = tanden::Date{year, month, day};
  return cheque;
}

TEST(PatientCheckTest, ChequesAreNumberedInAnswerOrderOrByTheirEnd) {
  const tanden::ATBType early = EndingOn(2026, 12, 31);
  const tanden::ATBType late = EndingOn(2027, 12, 31);
  const tanden::ATBType middle = EndingOn(2027, 6, 30);
  struct Case {
    const char* name;
    PatientCheckVersion version;
    std::vector<tanden::ATBType> cheques;
    // numbers[i] is the number given to cheques[i]. With ends late, early, middle under V4, the
    // earliest gets 1, so the list reads 3, 1, 2. Equal ends keep the answer's order.
    std::vector<int32_t> numbers;
  } cases[] = {
      {"v3 keeps the answer's order", PatientCheckVersion::V3, {late, early}, {1, 2}},
      {"v4, the earlier end first", PatientCheckVersion::V4, {early, late}, {1, 2}},
      {"v4, the second ends first", PatientCheckVersion::V4, {late, early}, {2, 1}},
      {"v5, the second ends first", PatientCheckVersion::V5, {late, early}, {2, 1}},
      {"v4, a single cheque", PatientCheckVersion::V4, {late}, {1}},
      {"v4, three cheques by their end", PatientCheckVersion::V4, {late, early, middle}, {3, 1, 2}},
      {"v4, the same end keeps the answer's order", PatientCheckVersion::V4, {late, late}, {1, 2}},
      {"no cheques", PatientCheckVersion::V5, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChequeNumbers(c.version, c.cheques), c.numbers) << c.name;
  }
}

}  // namespace
}  // namespace vardbro
