#pragma once

#include <memory>
#include <string>

#include "support/data_module_harness.h"

// Test support: a source row made up on the spot by a SELECT of literals, on
// a data module connected to the suite's upgraded test database.
namespace vardbro::testing {

class LiteralRowSuite : public UpgradedDatabaseSuite {
 protected:
  // The row of `select`, on the module's scratch query.
  SqlQuery& Row(const std::string& select) {
    SqlQuery& query = module_->probeQuery;
    query.SetSQL({select});
    query.Open();
    return query;
  }

  DataModuleHarness harness_;
  std::unique_ptr<DataModule> module_ = harness_.Connected(*sharedDatabase);
};

}  // namespace vardbro::testing
