/*
 * Checks the GUID form of new request-ids and which id a failure is journaled under.
 */
#include "operations/request/request_ids.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "util/manual_clock.h"

namespace vardbro {
namespace {

TEST(RequestIdsTest, ANewRequestIdIsALowerCaseRandomGuid) {
  const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> ids;
  // All 2000 ids must match the pattern and be distinct in the set, which shows both the fixed
  // version and variant digits and that the random part varies.
  for (int i = 0; i < 2000; ++i) {
    const std::string id = NewRequestId();
    ASSERT_TRUE(std::regex_match(id, guid)) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 2000u);
}

TEST(RequestIdsTest, AFailureIsJournaledUnderTheRequestsIdOrUnderTheTimeWhenThereIsNone) {
  const ManualClock clock(LocalDateTime{2026, 11, 2, 9, 5, 7});
  // Any request type: the error stays linked to what was about to be sent.
  EXPECT_EQ(JournalRequestId("0b5c8f1e-3a2d-4c6b-9e7f-1a2b3c4d5e6f", clock), "0b5c8f1e-3a2d-4c6b-9e7f-1a2b3c4d5e6f");
  EXPECT_EQ(JournalRequestId(std::nullopt, clock), "ER2026-11-02 09:05:07");
  // A blank id is treated like none and yields the same time-stamped id.
  EXPECT_EQ(JournalRequestId("  ", clock), "ER2026-11-02 09:05:07");
}

}  // namespace
}  // namespace vardbro
