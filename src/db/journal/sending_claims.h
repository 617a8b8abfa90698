#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/data_module.h"

// The pending rows a batch run is sending right now (a pre-assessment, a
// special-dental-care application), claimed in the practice database
// (FKSANDNING) so that two runs — the scheduler's and a command's, in this
// process or in another — never send the same row twice. The claim is made
// and given back on database3, outside the run's transactions, so that every
// other run sees it at once.
namespace vardbro {

// A claim this old is taken as left behind by a run that died mid-send.
inline constexpr std::chrono::minutes kStaleSendingClaim{15};

struct SendingRow {
  std::string table;  // PATFHP, PATFHPSTB
  int32_t terapiplannr = 0;
  int32_t lopnr = 0;
};

// Claims the row for this run; false when another run holds it (a claim
// older than kStaleSendingClaim is taken over). `owner` names the run in the
// claim, for an operator who finds one.
bool ClaimForSending(DataModule& dm, const SendingRow& row, std::string_view owner);
// Gives the claim back once the row's outcome is committed.
void ReleaseSending(DataModule& dm, const SendingRow& row);

// Holds a claim for its lifetime.
class SendingClaim {
 public:
  SendingClaim(DataModule& dm, SendingRow row, std::string_view owner)
      : dm_(dm), row_(std::move(row)), held_(ClaimForSending(dm_, row_, owner)) {}
  ~SendingClaim();
  SendingClaim(const SendingClaim&) = delete;
  SendingClaim& operator=(const SendingClaim&) = delete;

  bool Held() const { return held_; }

 private:
  DataModule& dm_;
  SendingRow row_;
  bool held_;
};

}  // namespace vardbro
