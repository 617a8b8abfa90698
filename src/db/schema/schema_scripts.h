#pragma once

#include <string>
#include <vector>

#include "db/odbc/connection.h"

namespace vardbro {

// An index that the program's own look-ups need on a table that grows with
// every exchange with FK, made when no index of the table begins with the
// column yet (an index the clinic's administrator made serves as well).
struct LookupIndex {
  std::string name;
  std::string table;
  std::string column;

  // The same statement on both servers.
  std::string CreateStatement() const { return "CREATE INDEX " + name + " ON " + table + " (" + column + ")"; }
};

// The statements and scripts of the schema upgrade in one server's dialect.
// Scripts are lines with "GO" separators; the SQL Server texts are the ones
// the practice databases have always been upgraded with, the PostgreSQL ones
// make the same changes.
struct SchemaScripts {
  std::string widenContractId;                // step 1
  std::string addSkickadTillFk;               // step 2
  std::vector<std::string> release2bUpgrade;  // step 3
  std::vector<std::string> claimHeadUpgrade;  // step 4
  std::string addProcessedCount;              // step 5
  std::string addPatientNrToFk;               // step 6
  std::string addQuickRequestToFk;            // step 6
  std::string addItemIdToTpTerapi;            // step 7
  std::string addDefaultMakKonto;             // step 7
  std::vector<std::string> createFkStb;       // step 9
  std::vector<std::string> createFkStbData;   // step 9
  std::string addStbToVerifikation;           // step 10
  std::vector<std::string> createStbTables;   // step 11
  std::string createFkMessages;               // step 12
  std::string addHandelseIdToBokforingRad;    // step 16
  std::vector<std::string> createFkSvar;      // the store of delivered answers
  std::string createFkSandning;               // the rows batch runs are sending
  std::vector<LookupIndex> lookupIndexes;     // by request-id and by state, in the journal and its answers
};

const SchemaScripts& ScriptsFor(Dialect dialect);

// The reference rows of FK_STB and FK_STB_TYP as INSERT batches (the same in
// both dialects), each followed by a GO line.
std::vector<std::string> FkStbDataScript();

}  // namespace vardbro
