/*
 * Keeps the pending GetMessage answers for each clinic behind one mutex. Push appends to the
 * clinic's deque and creates it on first use. Take removes either the front answer or the first
 * one whose request-id matches without regard to case. Size and Clear inspect the queues or drop
 * them all.
 */
#include "fksim/message_queues.h"

#include <algorithm>

#include "fksim/answer_rules.h"
#include "util/text.h"

namespace vardbro::fksim {

void MessageQueues::Push(const std::string& clinic, tanden::GetMessageResponseType answer) {
  const std::lock_guard lock(mutex_);
  queues_[clinic].push_back(std::move(answer));
}

std::optional<tanden::GetMessageResponseType> MessageQueues::Take(const std::string& clinic,
                                                                  const std::string& requestId) {
  const std::lock_guard lock(mutex_);
  const auto queue = queues_.find(clinic);
  if (queue == queues_.end()) return std::nullopt;
  auto& answers = queue->second;
  const auto found = std::find_if(answers.begin(), answers.end(), [&](const tanden::GetMessageResponseType& answer) {
    // An empty requestId matches every answer, so Take then returns the oldest one in the clinic's
    // queue.
    return requestId.empty() || IEquals(QueuedRequestId(answer), requestId);
  });
  if (found == answers.end()) return std::nullopt;
  tanden::GetMessageResponseType answer = std::move(*found);
  // Erasing keeps the rest of the deque in arrival order. A deque that becomes empty stays in the
  // map, so Size reports 0 for it.
  answers.erase(found);
  return answer;
}

std::size_t MessageQueues::Size(const std::string& clinic) const {
  const std::lock_guard lock(mutex_);
  const auto queue = queues_.find(clinic);
  return queue == queues_.end() ? 0 : queue->second.size();
}

void MessageQueues::Clear() {
  const std::lock_guard lock(mutex_);
  queues_.clear();
}

}  // namespace vardbro::fksim
