/*
 * Tests how a claim row's special-dental-care (STB) usage and cheque usage end up in the agency's
 * claim requests through GetHighcostReset and AddChequeUsage. Each case builds a ClaimUsage with
 * Usage, runs the step on a fresh v3 or v4 request, and checks the request fields. It also checks
 * which lookups TableLookups recorded in `asked`. A case that should decide from the row alone
 * must therefore leave that log empty.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "operations/request/table_lookups.h"
#include "operations/request/usage_fields.h"
#include "tanden/model/elements.h"

namespace vardbro {
namespace {

using testing::TableLookups;

// The exact wire text of AddChequeUsage's refusal when cheques are claimed but the patient's teeth
// were never counted; "\r" splits its two lines, as in the other replies.
constexpr const char* kToothCountReply =
    "ERROR: Då checkar används måste information om antal obehandlade tänder skickas till FK.\r"
    "Kontrollera att detta är ifyllt på Status-fliken i Tolva/Runa!";

// Every row belongs to patient 1001 and registration 5001, hence the expected lookup "causes
// 1001/5001". The amount is given in kronor and scaled by 10000 into Currency, so 500 is stored as
// 5000000 and must reach the request as Decimal "500"; with no amount, stbAmount stays unset.
ClaimUsage Usage(std::optional<int64_t> stbKronor, const char* stbCode, const char* treatmentStbCode) {
  ClaimUsage usage;
  if (stbKronor) usage.stbAmount = Currency{*stbKronor * 10000};
  usage.stbCode = stbCode;
  usage.treatmentStbCode = treatmentStbCode;
  usage.patient = 1001;
  usage.registration = 5001;
  return usage;
}

// The cause is the row's stbCode, else its treatmentStbCode. Only when both are blank is the
// causes table asked, and its first non-blank entry wins: {"", "31", "12"} gives 31. With no
// non-blank entry the step throws runtime_error, and the lookup still counts as asked.
TEST(UsageMappingTest, TheCauseOfSpecialDentalCareIsTheRowsOwnElseTheFirstFilledOneLookedUp) {
  struct Case {
    const char* stbCode;
    const char* treatmentStbCode;
    std::vector<std::string> lookedUp;
    const char* cause;  // nullptr: refused
    // Whether the causes lookup must have been made, exactly once.
    bool asks;
  } cases[] = {
      {"42", "7", {"31"}, "42", false},
      {"", "7", {"31"}, "7", false},
      {"", "", {"", "31", "12"}, "31", true},  // a blank code is no cause
      {"", "", {}, nullptr, true},
      {"", "", {"", ""}, nullptr, true},
  };
  for (const Case& c : cases) {
    TableLookups lookups;
    lookups.causes = c.lookedUp;
    const ClaimUsage usage = Usage(500, c.stbCode, c.treatmentStbCode);
    tanden::SubmitClaimRequestV3 request;
    if (c.cause == nullptr) {
      EXPECT_THROW(GetHighcostReset(lookups, usage, request), std::runtime_error);
    } else {
      GetHighcostReset(lookups, usage, request);
      ASSERT_TRUE(request.stbUsage);
      EXPECT_EQ(request.stbUsage->stbCause, tanden::Decimal(c.cause));
      EXPECT_EQ(request.stbUsage->stbAmountClaimed, tanden::Decimal("500"));
    }
    // The whole log is compared, so a second lookup, or one made when the row had its own code,
    // fails the case.
    EXPECT_EQ(lookups.asked, c.asks ? std::vector<std::string>{"causes 1001/5001"} : std::vector<std::string>{});
  }
}

// An unset, zero or negative amount claims no STB: stbUsage stays empty, highCostReset is still
// copied, and nothing is looked up even though both codes are blank.
TEST(UsageMappingTest, NoAmountOrNoneSelectedClaimsNoSpecialDentalCareAndLooksNothingUp) {
  for (const std::optional<int64_t> amount :
       {std::optional<int64_t>(), std::optional<int64_t>(0), std::optional<int64_t>(-5)}) {
    TableLookups lookups;
    ClaimUsage usage = Usage(amount, "", "");
    usage.highCostReset = true;
    tanden::SubmitClaimRequestV4 request;
    GetHighcostReset(lookups, usage, request);
    EXPECT_FALSE(request.stbUsage);
    EXPECT_TRUE(request.highCostReset);
    EXPECT_TRUE(lookups.asked.empty());
  }
  // A row without the patient's numbers cannot look a cause up.
  TableLookups lookups;
  ClaimUsage usage = Usage(100, "", "");
  // A positive amount with blank codes would need the lookup; clearing the registration alone
  // makes the step throw invalid_argument instead.
  usage.registration.reset();
  tanden::SubmitClaimRequestV3 request;
  EXPECT_THROW(GetHighcostReset(lookups, usage, request), std::invalid_argument);
}

// chequesUsed may be an integer or text, and text is trimmed before it is read, so " 3 " claims 3.
// "F", blanks, an empty field and 0 claim nothing. A positive count with no tooth count for
// patient 1001 is refused with kToothCountReply and claims nothing. Text that is a word rather
// than digits throws invalid_argument.
TEST(UsageMappingTest, ChequesAreCountedFromNumbersOrTextAndNeedTheToothCount) {
  struct Case {
    FieldValue checkUsage;
    // Whether the lookups hold a tooth count for patient 1001.
    bool counted;
    const char* cheques;  // nullptr: none claimed
    bool refused;
  } cases[] = {
      {FieldValue::Integer(2), true, "2", false},     {FieldValue::Text(" 3 "), true, "3", false},
      {FieldValue::Text("F"), true, nullptr, false},  {FieldValue::Text("  "), true, nullptr, false},
      {FieldValue(), true, nullptr, false},           {FieldValue::Integer(0), false, nullptr, false},
      {FieldValue::Integer(1), false, nullptr, true},  // the teeth were never counted
  };
  for (const Case& c : cases) {
    TableLookups lookups;
    // Total 26 and untreated 1, which every case that claims cheques must copy into atbUsage.
    if (c.counted) lookups.teeth[1001] = ToothCount{"26", "1"};
    ClaimUsage usage = Usage(std::nullopt, "", "");
    usage.chequesUsed = c.checkUsage;
    tanden::SubmitClaimRequestV3 request;
    // The step reports through this flag whether it added atbUsage; the flag must match the
    // request.
    bool claimed = false;
    const StepResult result = AddChequeUsage(lookups, usage, request, claimed);
    EXPECT_EQ(result.ok, !c.refused) << c.checkUsage.AsString();
    if (c.refused) {
      EXPECT_EQ(result.reply.WireText(), kToothCountReply);
    }
    EXPECT_EQ(claimed, c.cheques != nullptr);
    ASSERT_EQ(request.atbUsage.has_value(), c.cheques != nullptr) << c.checkUsage.AsString();
    if (c.cheques) {
      EXPECT_EQ(request.atbUsage->atbUsageCount, tanden::Decimal(c.cheques));
      EXPECT_EQ(request.atbUsage->teethCount, tanden::Decimal("26"));
      EXPECT_EQ(request.atbUsage->untreatedTeethCount, tanden::Decimal("1"));
    }
  }
  TableLookups lookups;
  ClaimUsage usage = Usage(std::nullopt, "", "");
  // No tooth count is set here, yet the step must throw on the unreadable count rather than return
  // a refusal.
  usage.chequesUsed = FieldValue::Text("två");
  tanden::SubmitClaimRequestV4 request;
  bool claimed = false;
  EXPECT_THROW(AddChequeUsage(lookups, usage, request, claimed), std::invalid_argument);
}

}  // namespace
}  // namespace vardbro
