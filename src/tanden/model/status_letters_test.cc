#include "tanden/model/status_letters.h"

#include <gtest/gtest.h>

namespace vardbro::tanden {
namespace {

TEST(StatusLettersTest, EveryStatusIsStoredAsItsOwnLetterAndReadBack) {
  for (const ClaimItemStatusType status : {ClaimItemStatusType::A, ClaimItemStatusType::S, ClaimItemStatusType::R,
                                           ClaimItemStatusType::N, ClaimItemStatusType::D}) {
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
  for (const char* letter : {"", "X", "a", "O", "AS", " A"}) {
    EXPECT_EQ(ItemStatusFromLetter(letter), ClaimItemStatusType::D) << '"' << letter << '"';
  }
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

}  // namespace
}  // namespace vardbro::tanden
