/*
 * Runs schema scripts batch by batch, on a second query over the script query's connection. The
 * two entry points differ in transactions and in what a failing batch does. RunScript rethrows at
 * once. RunScriptAsk asks the operator twice before it drops the batch.
 */
#include "db/schema/script_runner.h"

#include <exception>

#include "db/module_report.h"
#include "db/schema/script_batches.h"

namespace vardbro {

namespace {

// The operator's answer; No when there is none, after logging the question.
bool Ask(const DataModuleOwner& owner, const std::string& question) {
  // Without an askOperator callback, the question goes to the error log and the answer is No. So a
  // run with nobody to ask stops at its first failing batch.
  if (owner.askOperator) return owner.askOperator(question);
  ModuleReport(owner.reporting).LogError(question, "GeneralError_");
  return false;
}

template <typename OnError>
bool RunBatches(SqlQuery& script, bool beginTransactions, OnError onError) {
  Connection& connection = script.GetConnection();
  SqlQuery batchQuery(connection);
  // The script query's SQL is only split, not run itself. batchQuery runs each batch on the same
  // connection, so all batches share whatever transaction is open.
  for (const std::string& batch : SplitScriptBatches(script.SQL())) {
    try {
      // A transaction is opened only when the connection has none, so each batch runs inside one.
      if (beginTransactions && !connection.InTransaction()) connection.BeginTrans();
      batchQuery.SetSQL({batch});
      batchQuery.ExecSQL();
    } catch (const std::exception& error) {
      // onError either returns, and the loop goes on with the next batch, or ends the run. Its
      // bare throw rethrows the exception caught here, which is still being handled.
      onError(batch, error);
    }
  }
  // True whenever no exception has left the loop.
  return true;
}

}  // namespace

bool RunScript(SqlQuery& script) {
  return RunBatches(script, true, [](const std::string&, const std::exception&) { throw; });
}

bool RunScriptAsk(const DataModuleOwner& owner, SqlQuery& script) {
  return RunBatches(script, false, [&](const std::string& batch, const std::exception& error) {
    const std::string question = "Följande SQL-fråga resulterade i ett fel\r\r" + batch + "\r\rFelet är\r\r" +
                                 error.what() + "\r\rFortsätta databaskonverteringen ändå?";
    // Both questions need a Yes, and && stops at the first No, which rethrows.
    if (Ask(owner, question) &&
        Ask(owner,
            "OBS! Om databaskonverteringen fortsätter är det inte säkert att programmet fungerar som det "
            "skall!\r\rFortsätta?")) {
      return;
    }
    throw;
  });
}

}  // namespace vardbro
