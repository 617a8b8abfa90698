#pragma once

#include <cstdint>
#include <string_view>

#include "host/logging/event_reporting.h"

namespace vardbro {

// How database work reports a failure it handles itself: through the owner's
// reporting, as the data module's own reports go (category 0), to the file of
// prefix `file`.
class ModuleReport {
 public:
  explicit ModuleReport(EventReporting& reporting) : reporting_(reporting) {}
  void LogError(std::string_view text, std::string_view file) const { reporting_.LogError(text, file, kCategory); }
  EventReporting& Reporting() const { return reporting_; }

 private:
  static constexpr uint16_t kCategory = 0;
  EventReporting& reporting_;
};

}  // namespace vardbro
