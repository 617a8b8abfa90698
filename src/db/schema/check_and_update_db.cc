/*
 * Brings a database's schema up to what the program needs and reads two setting flags, in one
 * ordered pass of steps on database1. Each step probes first (for a table, a column, a column
 * length or an index) and does nothing when the change is already there. Lone statements go
 * through Single, whose failure is listed and passed over. Scripts and direct statements go
 * through InTransaction, whose exception ends the pass. Every applied change appends a line to the
 * result's changes list.
 */
#include "db/schema/check_and_update_db.h"

#include <exception>

#include "db/journal/counters.h"
#include "db/odbc/transaction.h"
#include "db/schema/schema_probes.h"
#include "db/schema/schema_scripts.h"
#include "db/schema/script_runner.h"

namespace vardbro {

namespace {

// Written to FKSETTINGS MAXSTBAMOUNT only when reading it gives -1; a value already stored, such
// as 750, is left alone by later checks.
constexpr int32_t kDefaultMaxStbAmount = 600;

// The steps of one check, on one module and dialect.
class SchemaCheck {
 public:
  SchemaCheck(DataModule& dm, SchemaCheckResult& result)
      : dm_(dm), scripts_(ScriptsFor(dm.database1.ServerDialect())), result_(result) {}

  // Order matters: ProcessedCount needs the CLAIMHEAD that ClaimHead creates, JournalColumns skips
  // PATIENTNR once ClaimHead's script has added it, and LookupIndexes runs last so its tables
  // exist. An exception leaves Run at once, so the flags below then stay unassigned.
  void Run() {
    WidenContractId();
    AddSkickadTillFk();
    Release2B();
    ClaimHead();
    ProcessedCount();
    JournalColumns();
    TreatmentColumns();
    StbTables();
    VerifikationColumns();
    StbStuff();
    FkMessages();
    // Only a stored 1 switches posting on; 0, 2 or a missing row leave it false.
    dm_.postingSwitchedOn = GetDataText(dm_, "Sirka", "Bokforing_RT_Aktiv") == 1;
    if (GetDataText(dm_, "FKSETTINGS", "MAXSTBAMOUNT") == -1) {
      SetDataText(dm_, "FKSETTINGS", "MAXSTBAMOUNT", kDefaultMaxStbAmount);
      Changed("FIELDCOUNTERS: FKSETTINGS MAXSTBAMOUNT set to 600");
    }
    dm_.periodMappingsExist = TableExists(dm_.probeQuery, "FKKOPPLINGAR");
    BokforingRadColumns();
    DeliveredAnswers();
    SendingRows();
    LookupIndexes();
  }

 private:
  void Changed(std::string what) { result_.changes.push_back(std::move(what)); }

  // A single statement in a unit of its own; its failure is ignored
  // (another module may have made the change a moment ago).
  void Single(const std::string& statement, std::string what) {
    // A failure does not stop the check: the change is still listed, marked as failed, and
    // changeFailed tells the caller that some step did not take.
    if (RunAlone(statement)) {
      Changed(std::move(what));
    } else {
      Changed(what + " (failed, ignored)");
      result_.changeFailed = true;
    }
  }

  // The statement in a unit of its own on database1; false when it failed
  // (rolled back).
  bool RunAlone(const std::string& statement) {
    // Catches only std::exception; on that path the Transaction is destroyed without Commit, and
    // false is returned instead of raising.
    try {
      Transaction change(dm_.database1, OwnUnit{"a schema change"});
      SqlQuery query(dm_.database1);
      query.SetSQL({statement});
      query.ExecSQL();
      change.Commit();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  // A script or direct statement in one transaction on database1; its failure
  // ends the check.
  template <typename Work>
  void InTransaction(Work work, std::string what) {
    // No catch here: if work throws, Commit and Changed are skipped and the exception propagates
    // to CheckAndUpdateDB, so no change line is added.
    Transaction transaction(dm_.database1);
    work();
    transaction.Commit();
    Changed(std::move(what));
  }

  void Script(const std::vector<std::string>& lines, bool ask) {
    SqlQuery script(dm_.database1, lines);
    // With ask, RunScriptAsk puts a failing batch to the module's owner, who may choose to
    // continue; without it, RunScript runs the script with no question to the owner.
    if (ask) {
      RunScriptAsk(dm_.Owner(), script);
    } else {
      RunScript(script);
    }
  }

  void Direct(const std::string& statement) {
    SqlQuery query(dm_.database1, {statement});
    query.ExecSQL();
  }

  void WidenContractId() {
    // The length probe gives 0 for a missing table or column, so the ColumnExists test keeps a
    // missing column from counting as short; after widening, the probe reads 8 and this step is
    // skipped.
    if (ColumnLengthProbe(dm_.columnLengthQuery, "FKHIGHCOSTCONTRACT", "CONTRACT_ID") <= 4 &&
        ColumnExists(dm_.probeQuery, "FKHIGHCOSTCONTRACT", "CONTRACT_ID")) {
      Single(scripts_.widenContractId, "FKHIGHCOSTCONTRACT: CONTRACT_ID widened to BIGINT");
    }
  }

  void AddSkickadTillFk() {
    if (!ColumnExists(dm_.probeQuery, "M_HANDELSE", "SKICKADTILLFK")) {
      Single(scripts_.addSkickadTillFk, "M_HANDELSE: added SKICKADTILLFK");
    }
  }

  void Release2B() {
    if (ColumnExists(dm_.probeQuery, "FKBETCLAIM", "SOCIAL_SECURITY_NUMBER")) return;
    InTransaction([&] { Script(scripts_.release2bUpgrade, false); },
                  "FKBETCLAIM, FKBETALNING rebuilt with PAYMENTID varchar(11); columns added to FKBETCLAIM, "
                  "M_KUNDKORG, M_HANDELSE, PATFHP; amounts made decimal(10,2)");
  }

  void ClaimHead() {
    if (TableExists(dm_.probeQuery, "CLAIMHEAD")) return;
    InTransaction([&] { Script(scripts_.claimHeadUpgrade, false); },
                  "created CLAIMHEAD, CLAIMLINES; FK: added PATIENTNR, TERAPIER");
  }

  void ProcessedCount() {
    if (ColumnExists(dm_.probeQuery, "CLAIMHEAD", "PROCESSEDCOUNT")) return;
    Single(scripts_.addProcessedCount, "CLAIMHEAD: added PROCESSEDCOUNT, PROCESSEDMESSAGE");
    // Fills the new column for rows that existed before it; its outcome is neither checked nor
    // listed among the changes.
    RunAlone("update CLAIMHEAD set PROCESSEDCOUNT = 0 where PROCESSEDCOUNT is null");
  }

  void JournalColumns() {
    if (!ColumnExists(dm_.probeQuery, "FK", "PATIENTNR"))
      Single(scripts_.addPatientNrToFk, "FK: added PATIENTNR, TERAPIER");
    if (!ColumnExists(dm_.probeQuery, "FK", "QUICKREQUESTCOUNT")) {
      Single(scripts_.addQuickRequestToFk, "FK: added KLINIKNR, QUICKREQUESTCOUNT");
    }
  }

  void TreatmentColumns() {
    if (!ColumnExists(dm_.probeQuery, "TPTERAPI", "ITEMID")) {
      Single(scripts_.addItemIdToTpTerapi, "TPTERAPI: added ITEMID, STATUS, REIMBURSMENTCOMMENT");
    }
    if (!ColumnExists(dm_.probeQuery, "TRKLINIK", "DEFAULTMAKKONTO")) {
      Single(scripts_.addDefaultMakKonto, "TRKLINIK: added DEFAULTMAKKONTO");
    }
  }

  void StbTables() {
    if (TableExists(dm_.probeQuery, "FK_STB")) return;
    InTransaction(
        [&] {
          Script(scripts_.createFkStb, true);
          Script(scripts_.createFkStbData, true);
        },
        "created FK_STB (28 rows), FK_STB_TYP (3 rows)");
  }

  void VerifikationColumns() {
    // When M_VERIFIKATION is absent the step skips instead of creating it; BokforingRadColumns
    // does the same for its table.
    if (!TableExists(dm_.probeQuery, "M_VERIFIKATION") ||
        ColumnExists(dm_.probeQuery, "M_VERIFIKATION", "IGNORE_ABOMANG")) {
      return;
    }
    InTransaction([&] { Direct(scripts_.addStbToVerifikation); },
                  "M_VERIFIKATION: added USED_STB_AMOUNT, IGNORE_ABOMANG");
  }

  void StbStuff() {
    if (TableExists(dm_.probeQuery, "PATFHPSTB")) return;
    InTransaction([&] { Script(scripts_.createStbTables, true); },
                  "created PATFHPSTB, PATFHBSTBAVSEENDE; STB columns added to FKHIGHCOSTCONTRACT, TERAPIPLAN, "
                  "TERAPI, TPTERAPI, PATFHB");
  }

  void FkMessages() {
    if (TableExists(dm_.probeQuery, "FKMESSAGES")) return;
    InTransaction([&] { Direct(scripts_.createFkMessages); }, "created FKMESSAGES");
  }

  void BokforingRadColumns() {
    if (!TableExists(dm_.probeQuery, "M_BOKFORINGRAD_RT") ||
        ColumnExists(dm_.probeQuery, "M_BOKFORINGRAD_RT", "HANDELSEID")) {
      return;
    }
    InTransaction([&] { Direct(scripts_.addHandelseIdToBokforingRad); },
                  "M_BOKFORINGRAD_RT: added HANDELSEID, SUMMANR");
  }

  // The store of FK's delivered answers (FKSVAR) with its index, together.
  void DeliveredAnswers() {
    if (TableExists(dm_.probeQuery, "FKSVAR")) return;
    InTransaction([&] { Script(scripts_.createFkSvar, false); }, "created FKSVAR (delivered answers)");
  }

  // The claims batch runs make on the rows they send (db/journal/sending_claims.h).
  void SendingRows() {
    if (TableExists(dm_.probeQuery, "FKSANDNING")) return;
    InTransaction([&] { Direct(scripts_.createFkSandning); }, "created FKSANDNING (rows being sent)");
  }

  // Made after the tables and columns they cover; a table that is missing
  // (its step failed) gets its index at the check that adds it.
  void LookupIndexes() {
    for (const LookupIndex& index : scripts_.lookupIndexes) {
      // An existing index whose first column is the wanted one counts as present, whatever its
      // name or further columns.
      if (!TableExists(dm_.probeQuery, index.table) || IndexLeadsWith(dm_.database1, index.table, index.column))
        continue;
      Single(index.CreateStatement(), index.table + ": index on " + index.column);
    }
  }

  DataModule& dm_;
  const SchemaScripts& scripts_;
  SchemaCheckResult& result_;
};

}  // namespace

SchemaCheckResult CheckAndUpdateDB(DataModule& dm) {
  SchemaCheckResult result;
  try {
    SchemaCheck(dm, result).Run();
  } catch (const std::exception& error) {
    // The check never raises: the message is kept in result.error and logged, and the result goes
    // back with whatever changes came before the failure.
    result.error = error.what();
    dm.LogError(std::string("Error in CheckAndUpdateDB: ") + error.what(), "GeneralError_");
  }
  return result;
}

}  // namespace vardbro
