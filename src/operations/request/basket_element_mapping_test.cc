/*
 * Tests how basket lines become claim elements and how a basket's claim-id and date are chosen.
 * TableLookups stands in for the database links and records every link lookup in `asked`. Elements
 * renders each element of a request as one '|'-joined text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "operations/request/table_lookups.h"
#include "operations/request/treatment_element_texts.h"
#include "operations/request/treatment_elements.h"
#include "tanden/model/elements.h"

namespace vardbro {
namespace {

using testing::Elements;
using testing::TableLookups;

// Every line shares diagnosis 5012 and clinic 1, with 412.50 × 2, which shows up as 825 in the
// element texts.
BasketLine Line(int32_t uniknr, const char* fkCode, std::optional<DateTimeValue> date) {
  BasketLine line;
  line.uniknr = uniknr;
  line.diagnosis = "5012";
  line.fkCode = fkCode;
  line.kliniknr = 1;
  line.date = date;
  line.unitPrice = *ParseCurrency("412.50");
  line.quantity = *ParseCurrency("2");
  return line;
}

TEST(BasketElementMappingTest, AnAlternativeIsLinkedOnTheClaimDateAndAnUnreadableDateLeavesTheClaimUndated) {
  const DateTimeValue second{{2026, 11, 3, 9, 0, 0}, 0};
  BasketLine alternative = Line(1, "701", second);
  alternative.alternative = true;
  alternative.referral = true;
  alternative.place.treatmentTooth = "53";
  BasketLine noLink = Line(2, "705", std::nullopt);
  noLink.alternative = true;
  noLink.place.jaw = FieldValue::Integer(1);

  TableLookups links;
  links.links = {{"5012/701", "702"}};
  tanden::SubmitClaimRequestV4 request;
  // With no claim date passed, the request takes the line's own date, 2026-11-03.
  FillTreatment(links, alternative, request, std::nullopt);
  EXPECT_EQ(request.date, (tanden::Date{2026, 11, 3}));
  // The undated line clears the request's date again, as the last expectation shows.
  FillTreatment(links, noLink, request, std::nullopt);
  EXPECT_EQ(Elements(request),
            (std::vector<std::string>{"1|5012|702|701|13|NA|825|T", "2|5012||705|\xC3\x96K|\xC3\x96K|825|F"}));
  EXPECT_EQ(links.asked,
            (std::vector<std::string>{"link 5012/701/2026-11-03 09:00:00/1", "link 5012/705/1899-12-30/1"}));
  EXPECT_EQ(request.date, tanden::Date{});

  // With a claim-id every element carries the basket's latest date.
  TableLookups dated;
  tanden::SubmitClaimRequestV3 v3;
  // With a claim date given, the undated line is looked up on that date and the request is dated
  // by it.
  FillTreatment(dated, noLink, v3, second);
  EXPECT_EQ(dated.asked, std::vector<std::string>{"link 5012/705/2026-11-03 09:00:00/1"});
  EXPECT_EQ(v3.date, (tanden::Date{2026, 11, 3}));
}

TEST(BasketElementMappingTest, TheClaimIdComesFromTheFirstLineAndTheDateFromTheLatestLine) {
  const DateTimeValue early{{2026, 11, 2, 10, 30, 0}, 0};
  const DateTimeValue late{{2026, 11, 5, 8, 0, 0}, 500};
  // The third line's default date is earlier than both, so `late` is the latest.
  std::vector<BasketLine> lines{Line(1, "101", early), Line(2, "301", late), Line(3, "801", DateTimeValue{})};
  lines[0].claimId = " 777 ";
  tanden::SubmitClaimRequestV3 request;
  // The result is the latest line's full date-time; the request gets only its day, and the trimmed
  // claim-id 777.
  EXPECT_EQ(SetBasketClaimId(lines, request), late);
  EXPECT_EQ(request.claimId, tanden::Decimal("777"));
  EXPECT_EQ(request.date, (tanden::Date{2026, 11, 5}));

  // Only the first line's claim-id counts.
  lines[0].claimId = "  ";
  lines[1].claimId = "888";
  tanden::SubmitClaimRequestV4 withoutId;
  // A blank claim-id on the first line gives no claim-id, even though the second line has 888; an
  // empty basket gives none either.
  EXPECT_FALSE(SetBasketClaimId(lines, withoutId));
  EXPECT_FALSE(withoutId.claimId);
  EXPECT_FALSE(SetBasketClaimId({}, withoutId));

  // A date that cannot be read cannot date a claim.
  lines[0].claimId = "777";
  lines[2].date.reset();
  // The claim-id is back, but one line has no date at all, so std::invalid_argument is thrown.
  EXPECT_THROW(SetBasketClaimId(lines, request), std::invalid_argument);
  EXPECT_EQ(LatestBasketDate({}), DateTimeValue{});
}

}  // namespace
}  // namespace vardbro
