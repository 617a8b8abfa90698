#pragma once

#include <string>
#include <vector>

namespace vardbro {

// When a connect runs the schema check.
enum class SchemaCheckMode {
  // Once per practice database and process: after a complete check of the
  // same database, later connects take what it learnt.
  OncePerDatabase,
  // At this connect whatever ran before (the operator's check-db).
  Always,
};

// What one schema check found and did.
struct SchemaCheckResult {
  // False when the module took what an earlier complete check of its
  // database learnt, and nothing was probed.
  bool ran = true;
  // The changes made, in order ("FK: added KLINIKNR, QUICKREQUESTCOUNT", …);
  // empty on an up-to-date database. A single statement that failed (and was
  // ignored) is listed with "(failed, ignored)".
  std::vector<std::string> changes;
  // Some single statement failed and was ignored.
  bool changeFailed = false;
  // The error that ended the check before its last step; empty when it ran to
  // the end.
  std::string error;

  // It ran to its end and made every change it tried: the database is up to
  // date and need not be checked again.
  bool Complete() const { return error.empty() && !changeFailed; }
};

}  // namespace vardbro
