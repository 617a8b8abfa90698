#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tanden/model/queued_answer_types.h"

namespace vardbro::fksim {

// The agency's answers waiting for GetMessage, one queue per clinic (by the
// clinic-id text as the requests carry it), first in first out. Safe to use
// from several threads.
class MessageQueues {
 public:
  void Push(const std::string& clinic, tanden::GetMessageResponseType answer);

  // The first answer of the clinic's queue, or with `requestId` (not empty)
  // the first whose request-id equals it without regard to case; none when
  // there is no such answer.
  std::optional<tanden::GetMessageResponseType> Take(const std::string& clinic, const std::string& requestId);

  std::size_t Size(const std::string& clinic) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::deque<tanden::GetMessageResponseType>> queues_;
};

}  // namespace vardbro::fksim
