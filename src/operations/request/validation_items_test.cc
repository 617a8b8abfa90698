/*
 * Checks CheckValidationItems against answers built by Answer from (id, status, comment) triples.
 * An answer with only N items, or with none, gives an Ok result. R, D and S items give one error
 * reply in item order.
 */
#include "operations/request/validation_items.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

using S = tanden::ValidateClaimItemStatusType;

tanden::ValidateClaimResponseFields Answer(std::initializer_list<std::tuple<const char*, S, const char*>> items) {
  tanden::ValidateClaimResponseFields answer;
  for (const auto& [id, status, comment] : items) {
    tanden::ValidateClaimItemResultType item;
    item.itemId = id;
    item.status = status;
    item.reimbursementComment = comment;
    answer.itemResult.push_back(item);
  }
  return answer;
}

// The sentence starts with a space, so after "ERROR: " the reply shows two spaces; like every item
// line it ends in "\r".
constexpr const char* kSubscription =
    " Patienten har abonnemang för minst en av diagnoserna och kan därför inte skickas till Försäkringskassan.\r";

TEST(ValidationItemsTest, ItemsWithoutAnOpinionAreFine) {
  const StepResult result = CheckValidationItems(Answer({{"1", S::N, "Ingen"}, {"2", S::N, ""}}));
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.reply, Reply::Ok());
  EXPECT_TRUE(CheckValidationItems(Answer({})).ok);
}

// The third case has two S items, but the sentence appears once, at the place of the first S,
// between items 1 and 4. An S item's own comment, such as "Abonnemang", never appears.
TEST(ValidationItemsTest, RefusedAndDeniedItemsAreListedInTheirOrderAndTheSubscriptionOnce) {
  struct Case {
    tanden::ValidateClaimResponseFields answer;
    std::string reply;
  } cases[] = {
      {Answer({{"1", S::N, ""}, {"2", S::R, "Fel tand"}}), "ERROR: 2 Fel tand\r"},
      {Answer({{"1", S::S, "Abonnemang"}, {"2", S::D, "Ej ersättning"}}),
       std::string("ERROR: ") + kSubscription + "2 Ej ersättning\r"},
      {Answer({{"1", S::D, "Ej ersättning"}, {"2", S::S, ""}, {"3", S::S, ""}, {"4", S::R, "Fel"}}),
       std::string("ERROR: 1 Ej ersättning\r") + kSubscription + "4 Fel\r"},
  };
  for (const Case& c : cases) {
    const StepResult result = CheckValidationItems(c.answer);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reply.WireText(), c.reply);
  }
}

}  // namespace
}  // namespace vardbro
