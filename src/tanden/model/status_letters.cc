/*
 * Maps the status enumerations to and from their one-letter codes, using each enumeration's
 * Letter() for writing and a search through the accepted statuses for reading.
 */
#include "tanden/model/status_letters.h"

#include <initializer_list>

namespace vardbro::tanden {

namespace {

// The status of `letter` among `known`, D for anything else.
template <class Status>
Status FromLetterOrDenied(std::string_view letter, std::initializer_list<Status> known) {
  for (const Status status : known) {
    if (Letter(status) == letter) return status;
  }
  return Status::D;
}

}  // namespace

std::string ItemStatusLetter(ClaimItemStatusType status) { return std::string(Letter(status)); }

ClaimItemStatusType ItemStatusFromLetter(std::string_view letter) {
  using S = ClaimItemStatusType;
  return FromLetterOrDenied(letter, {S::A, S::S, S::R, S::N});
}

std::string PAItemStatusLetter(PAClaimItemStatusType status) { return std::string(Letter(status)); }

std::string ClaimStatusLetter(ClaimStatusType status) { return std::string(Letter(status)); }

ClaimStatusType ClaimStatusFromLetter(std::string_view letter) {
  using S = ClaimStatusType;
  return FromLetterOrDenied(letter, {S::A, S::M, S::P});
}

std::string ClaimApprovalLetter(ClaimStatusType status) {
  switch (status) {
    case ClaimStatusType::A:
      return "T";
    case ClaimStatusType::M:
      return "M";
    case ClaimStatusType::P:
      return "P";
    case ClaimStatusType::D:
      return "F";
  }
  // Reached by any value outside the four cases, such as kNotGiven, which the tests expect to get
  // the empty letter.
  return "";
}

std::string StbStatusLetter(PASTBStatusType status) { return std::string(Letter(status)); }

std::string ReverseStatusLetter(ReverseClaimStatusType status) { return std::string(Letter(status)); }

}  // namespace vardbro::tanden
