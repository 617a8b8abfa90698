/*
 * Tests that each status letter reads back as its status, that unmatched text reads as denied,
 * which letters the approval flag uses, and that a status not given has the empty letter.
 */
#include "tanden/model/status_letters.h"

#include <gtest/gtest.h>

namespace vardbro::tanden {
namespace {

TEST(StatusLettersTest, EveryStatusIsStoredAsItsOwnLetterAndReadBack) {
  for (const ClaimItemStatusType status : {ClaimItemStatusType::A, ClaimItemStatusType::S, ClaimItemStatusType::R,
                                           ClaimItemStatusType::N, ClaimItemStatusType::D}) {
    // D round-trips only through the fallback, since "D" is not among the letters
    // ItemStatusFromLetter looks for.
    EXPECT_EQ(ItemStatusFromLetter(ItemStatusLetter(status)), status) << ItemStatusLetter(status);
  }
  for (const ClaimStatusType status :
       {ClaimStatusType::A, ClaimStatusType::M, ClaimStatusType::P, ClaimStatusType::D}) {
    EXPECT_EQ(ClaimStatusFromLetter(ClaimStatusLetter(status)), status) << ClaimStatusLetter(status);
  }
  EXPECT_EQ(ItemStatusLetter(ClaimItemStatusType::S), "S");
  EXPECT_EQ(PAItemStatusLetter(PAClaimItemStatusType::O), "O");
  EXPECT_EQ(ClaimStatusLetter(ClaimStatusType::P), "P");
  EXPECT_EQ(StbStatusLetter(PASTBStatusType::M), "M");
  EXPECT_EQ(ReverseStatusLetter(ReverseClaimStatusType::D), "D");
}

TEST(StatusLettersTest, ALetterThatNamesNoStatusReadsAsDenied) {
  // "O" is a pre-assessment item letter with no claim item status, and matching is exact, so
  // lowercase, padded and two-letter texts also fall to D.
  for (const char* letter : {"", "X", "a", "O", "AS", " A"}) {
    EXPECT_EQ(ItemStatusFromLetter(letter), ClaimItemStatusType::D) << '"' << letter << '"';
  }
  // "S" and "T" are letters of other codes (item status and approval flag), not claim statuses.
  for (const char* letter : {"", "S", "T", "m"}) {
    EXPECT_EQ(ClaimStatusFromLetter(letter), ClaimStatusType::D) << '"' << letter << '"';
  }
}

TEST(StatusLettersTest, TheApprovalFlagSaysTrueOrFalseForApprovedAndDenied) {
  EXPECT_EQ(ClaimApprovalLetter(ClaimStatusType::A), "T");
  EXPECT_EQ(ClaimApprovalLetter(ClaimStatusType::M), "M");
  EXPECT_EQ(ClaimApprovalLetter(ClaimStatusType::P), "P");
  EXPECT_EQ(ClaimApprovalLetter(ClaimStatusType::D), "F");
}

// An answer without a readable status must not be booked as approved (the
// first status) nor as denied (the fallback): it sets no letter at all.
TEST(StatusLettersTest, AStatusFKDidNotGiveHasNoLetter) {
  EXPECT_EQ(ClaimApprovalLetter(kNotGiven<ClaimStatusType>), "");
  EXPECT_EQ(ClaimStatusLetter(kNotGiven<ClaimStatusType>), "");
  EXPECT_EQ(ItemStatusLetter(kNotGiven<ClaimItemStatusType>), "");
  EXPECT_EQ(PAItemStatusLetter(kNotGiven<PAClaimItemStatusType>), "");
  EXPECT_EQ(StbStatusLetter(kNotGiven<PASTBStatusType>), "");
  EXPECT_EQ(ReverseStatusLetter(kNotGiven<ReverseClaimStatusType>), "");
}

}  // namespace
}  // namespace vardbro::tanden
