#include "db/sources/clinic_heads.h"

#include "util/clean_id.h"

namespace vardbro {

namespace {

// Takes the current row's head and organisation number; true when they and
// the row's FK clinic id are all set.
bool TakeHead(SqlQuery& query, std::string& sUserId, std::string& sOrgNr) {
  sUserId = CleanId(query.FieldByName("PERSONNR").AsString());
  sOrgNr = CleanId(query.FieldByName("ORGNR").AsString());
  return !sUserId.empty() && !sOrgNr.empty() && !query.FieldByName("LEVNR1").AsString().empty();
}

SqlQuery& OpenClinic(DataModule& dm, int32_t kliniknr) {
  SqlQuery& query = dm.sources.ADOQKlinikChefFromTrkliniknr;
  query.Close();
  query.ParamByName("kliniknr").SetAsInteger(kliniknr);
  query.Open();
  return query;
}

}  // namespace

void GetKlinikChef(DataModule& dm, std::string& sUserId, std::string& sOrgNr, std::string* sKlinikid) {
  SqlQuery& query = dm.sources.ADOQKlinikChef;
  query.Close();
  query.Open();
  const bool found = !sOrgNr.empty() && query.Locate("ORGNR", {FieldValue::Text(sOrgNr)});
  if (!found || !TakeHead(query, sUserId, sOrgNr)) {
    sUserId.clear();
    sOrgNr.clear();
    for (query.First(); !query.Eof(); query.Next()) {
      if (TakeHead(query, sUserId, sOrgNr)) break;
    }
  }
  if (sKlinikid != nullptr) *sKlinikid = query.Eof() ? std::string() : query.FieldByName("LEVNR1").AsString();
  query.Close();
}

void GetKlinikChef(DataModule& dm, int32_t kliniknr, std::string& sUserId, std::string& sOrgNr) {
  SqlQuery& query = OpenClinic(dm, kliniknr);
  sUserId = CleanId(query.FieldByName("PERSONNR").AsString());
  sOrgNr = CleanId(query.FieldByName("ORGNR").AsString());
}

void GetKlinikChef(DataModule& dm, int32_t kliniknr, std::string& sUserId, std::string& sOrgNr, std::string& sKlinikid,
                   std::string& sKliniknamn) {
  GetKlinikChef(dm, kliniknr, sUserId, sOrgNr);
  SqlQuery& query = dm.sources.ADOQKlinikChefFromTrkliniknr;
  sKlinikid = query.FieldByName("LEVNR1").AsString();
  sKliniknamn = query.FieldByName("KLINIK").AsString();
}

std::string GetKlinikChef2(DataModule& dm, std::string_view sOrgNr) {
  SqlQuery& query = dm.sources.ADOQKlinikCheffromOrgnr;
  for (const std::string& orgnr : {std::string(sOrgNr), CleanId(sOrgNr)}) {
    query.Close();
    query.ParamByName("orgnr").SetAsString(orgnr);
    query.Open();
    if (!query.IsEmpty()) break;
  }
  return CleanId(query.FieldByName("PERSONNR").AsString());
}

}  // namespace vardbro
