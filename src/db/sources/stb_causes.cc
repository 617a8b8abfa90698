#include "db/sources/stb_causes.h"

#include "util/text.h"

namespace vardbro {

namespace {

// SQL Server would give the registration's row a BESVARAD of 1899-12-31 for
// its -1 and sort NULL last in a descending order; both are written out so
// that every server orders alike.
std::vector<std::string> StbCauseStatement() {
  return {"SELECT KOD, BESVARAD FROM (",
          "SELECT KOD, BESVARAD FROM PATFHPSTB WHERE ASTATUS = 'A' AND PATIENTNR = :patientnr",
          "UNION",
          "SELECT STBKOD AS KOD, CAST('1899-12-31' AS datetime) AS BESVARAD FROM BEHUPPG WHERE BEHNR = :behnr",
          ") AS STBORSAKER",
          "ORDER BY CASE WHEN BESVARAD IS NULL THEN 1 ELSE 0 END, BESVARAD DESC"};
}

}  // namespace

std::vector<std::string> ReadStbCauses(DataModule& dm, int64_t patient, int64_t registration) {
  SqlQuery& query = dm.probeQuery;
  query.SetSQL(StbCauseStatement());
  query.ParamByName("patientnr").SetAsInteger(patient);
  query.ParamByName("behnr").SetAsInteger(registration);
  query.Open();
  std::vector<std::string> causes;
  for (; !query.Eof(); query.Next()) causes.emplace_back(Trim(query.FieldByName("KOD").AsString()));
  query.Close();
  return causes;
}

}  // namespace vardbro
