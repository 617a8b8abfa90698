#pragma once

#include <exception>
#include <functional>
#include <future>
#include <map>
#include <mutex>

namespace vardbro {

// Runs work for a key at most once at a time: a caller that comes while the
// work for its key runs waits for that run and shares its result (or its
// exception) instead of starting another. A storm of page reloads so costs
// one database read per slot at a time, not one per reload.
template <typename Key, typename Value>
class SingleFlight {
 public:
  Value Run(const Key& key, const std::function<Value()>& work) {
    std::unique_lock lock(mutex_);
    if (const auto running = running_.find(key); running != running_.end()) {
      std::shared_future<Value> joined = running->second;
      lock.unlock();
      return joined.get();
    }
    std::promise<Value> promise;
    std::shared_future<Value> result = promise.get_future().share();
    running_.emplace(key, result);
    lock.unlock();
    try {
      promise.set_value(work());
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
    lock.lock();
    running_.erase(key);
    lock.unlock();
    return result.get();
  }

 private:
  std::mutex mutex_;
  std::map<Key, std::shared_future<Value>> running_;
};

}  // namespace vardbro
