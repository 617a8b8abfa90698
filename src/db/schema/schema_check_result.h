#pragma once

#include <string>
#include <vector>

namespace vardbro {

// What one schema check found and did.
struct SchemaCheckResult {
  // The changes made, in order ("FK: added KLINIKNR, QUICKREQUESTCOUNT", …);
  // empty on an up-to-date database. A single statement that failed (and was
  // ignored) is listed with "(failed, ignored)".
  std::vector<std::string> changes;
  // The error that ended the check before its last step; empty when it ran to
  // the end.
  std::string error;
};

}  // namespace vardbro
