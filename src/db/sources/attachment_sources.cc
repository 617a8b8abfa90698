/*
 * Reads an unsent attachment with its files and finds the clinic of a claim. Each read goes
 * through a prepared query of dm.sources. The query is closed first so its parameters can be set
 * again before Open.
 */
#include "db/sources/attachment_sources.h"

#include <vector>

#include "util/text.h"

namespace vardbro {

namespace {

// Lists the items of attachment lopnr in LOPNR order. sent is true only when the trimmed E_STATUS
// is exactly "S".
std::vector<AttachmentFile> ReadFiles(DataModule& dm, int32_t lopnr) {
  SqlQuery& items = dm.sources.unsentAttachmentItems;
  items.Close();
  items.ParamByName("LOPNR").SetAsInteger(lopnr);
  items.Open();
  std::vector<AttachmentFile> files;
  for (items.First(); !items.Eof(); items.Next()) {
    // The file data is read through AsString and kept as bytes in a string.
    files.push_back({.lopnr = static_cast<int32_t>(items.FieldByName("LOPNR").AsInteger()),
                     .name = items.FieldByName("FILNAMN").AsString(),
                     .bytes = items.FieldByName("FILDATA").AsString(),
                     .sent = Trim(items.FieldByName("E_STATUS").AsString()) == "S"});
  }
  items.Close();
  return files;
}

}  // namespace

std::optional<UnsentAttachment> ReadUnsentAttachment(DataModule& dm, int32_t patientnr, int32_t lopnr) {
  SqlQuery& attachment = dm.sources.unsentAttachment;
  attachment.Close();
  attachment.ParamByName("patientnr").SetAsInteger(patientnr);
  attachment.ParamByName("lopnr").SetAsInteger(lopnr);
  attachment.Open();
  if (attachment.IsEmpty()) return std::nullopt;
  // Only the row the query stands on after Open is read. The files come from a second query while
  // this one is still open.
  UnsentAttachment read{.transactionId = attachment.FieldByName("TRANSAKTIONSID").AsString(),
                        .requestId = attachment.FieldByName("REQUESTID").AsString(),
                        .files = ReadFiles(dm, lopnr)};
  attachment.Close();
  return read;
}

int32_t ReadClinicOfClaim(DataModule& dm, const std::string& transactionId) {
  SqlQuery& clinic = dm.sources.clinicOfClaim;
  clinic.Close();
  // The same id goes into all three parameters, one per branch of the union in ClinicOfClaim.
  for (const char* parameter : {"claimid", "claimid2", "claimid3"}) {
    clinic.ParamByName(parameter).SetAsString(transactionId);
  }
  clinic.Open();
  // The first row of the union is taken, so an id that leads to several clinics yields whichever
  // comes first. No row, or a NULL, gives 0.
  const int32_t kliniknr = clinic.IsEmpty() || clinic.FieldByName("KLINIKNR").IsNull()
                               ? 0
                               : static_cast<int32_t>(clinic.FieldByName("KLINIKNR").AsInteger());
  clinic.Close();
  return kliniknr;
}

}  // namespace vardbro
