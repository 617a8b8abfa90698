/*
 * Writes a voucher's header and rows with parameterized statements on the connection the caller
 * passes, so the rows join whatever transaction the caller has open there. SkapaBokforingHeader
 * counts the existing headers and inserts one only when there are none. SkapaBokforingRad takes
 * the next row number from the voucher's highest row and inserts the row with the amount in the
 * column that the record's side names. Both surround the work with START and SLUT log steps and
 * turn any exception into an error log entry and kBookingException.
 */
#include "bookkeeping/voucher_writing.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "bookkeeping/booking_log.h"
#include "bookkeeping/booking_result.h"
#include "db/query/nv_ado_query.h"

namespace vardbro {

namespace {

// Declares the parameter as text before assigning the value, in the same order the setting read in
// the log uses.
void SetText(SqlQuery& query, std::string_view name, const std::string& value) {
  QueryParameter& parameter = query.ParamByName(name);
  parameter.SetDataType(ParamType::Text);
  parameter.SetAsString(value);
}

bool HasHeader(Connection& connection, int32_t vernr) {
  // COUNT returns one row even when the voucher has no header, so ANTAL is always there to read.
  SqlQuery query(connection, {"SELECT COUNT(VERIFIKATIONNR) AS ANTAL FROM M_BOKFORING_RT WHERE VERIFIKATIONNR=:vernr"});
  query.ParamByName("vernr").SetAsInteger(vernr);
  query.Open();
  return query.FieldByName("ANTAL").AsInteger() != 0;
}

void InsertHeader(Connection& connection, const PostingRecord& kontering) {
  // When datum is empty the statement uses the server's Getdate() and has no :datum placeholder,
  // so datum is bound below only when it is present.
  SqlQuery insert(connection, {"INSERT INTO M_BOKFORING_RT (VERIFIKATIONNR, DATUM, BESKRIVNING, AVVEM)",
                               kontering.datum ? "VALUES (:vernr, :datum, :beskrivning,"
                                               : "VALUES (:vernr, Getdate(), :beskrivning,",
                               ":avvem)"});
  insert.ParamByName("vernr").SetAsInteger(kontering.vernr);
  if (kontering.datum) insert.ParamByName("datum").SetAsDateTime(*kontering.datum);
  SetText(insert, "beskrivning", kontering.beskrivning);
  SetText(insert, "avvem", kontering.avvem);
  insert.ExecSQL();
}

int64_t NextRowNumber(Connection& connection, int32_t vernr) {
  // ISNULL turns the MAX over no rows into 1, so a voucher's first row is 1; with rows 1 to 3
  // present the next is 4. The number is read here and then inserted in a separate statement.
  SqlQuery query(connection, {"SELECT ISNULL(MAX(BOKFORINGRAD)+1, 1) AS RADID FROM M_BOKFORINGRAD_RT "
                              "WHERE VERIFIKATIONNR = :vernr"});
  query.ParamByName("vernr").SetAsInteger(vernr);
  query.Open();
  return query.FieldByName("RADID").AsInteger();
}

void InsertRow(Connection& connection, const PostingRecord& kontering) {
  // The amount's column is the one part of the statement that cannot be a
  // parameter; only the two known names get into the text.
  const auto column = VoucherColumn(kontering.debetOrKredit);
  // The side is checked before any statement runs, so an unknown side writes nothing and ends as
  // kBookingException in SkapaBokforingRad's catch.
  if (!column) throw std::invalid_argument("okänd sida för beloppet: '" + kontering.debetOrKredit + "'");
  const int64_t radid = NextRowNumber(connection, kontering.vernr);
  // *column is "DEBET" or "KREDIT", so the text reads for example "...KONTO,DEBET, MOTPART..." and
  // :belopp fills that column while the other column is left out. SKAPAD_DATUM takes the server's
  // time.
  SqlQuery insert(connection, {"INSERT INTO M_BOKFORINGRAD_RT (VERIFIKATIONNR, BOKFORINGRAD, KONTO," + *column,
                               ", MOTPART, EKENHET, ANSVARSENHET, SKAPAD_DATUM, BESKRIVNING, SUMMANR, HANDELSEID)",
                               "VALUES (:vernr, :radid, :konto,", ":belopp, :motpart, :ekenhet,",
                               ":ansvarsenhet, Getdate(), :beskrivning_rad, :summanr, :handelseid)"});
  insert.ParamByName("vernr").SetAsInteger(kontering.vernr);
  insert.ParamByName("radid").SetAsInteger(radid);
  SetText(insert, "konto", kontering.konto);
  insert.ParamByName("belopp").SetAsCurrency(kontering.belopp);
  SetText(insert, "motpart", kontering.motpart);
  SetText(insert, "ekenhet", kontering.ekenhet);
  SetText(insert, "ansvarsenhet", kontering.ansvarsenhet);
  SetText(insert, "beskrivning_rad", kontering.beskrivningRad);
  insert.ParamByName("summanr").SetAsInteger(kontering.summanr);
  insert.ParamByName("handelseid").SetAsInteger(kontering.handelseid);
  insert.ExecSQL();
}

}  // namespace

int SkapaBokforingHeader(const BookkeepingServices& bookkeeping, Connection& connection,
                         const PostingRecord& kontering) {
  // START is logged before the try and SLUT after the catch, so both are written whether the step
  // succeeds or fails.
  LogBookingStep(bookkeeping, "Skapar bokföring header START", "vernr = " + std::to_string(kontering.vernr),
                 "SkapaBokforingHeader");
  int result = kBookingOk;
  try {
    // An existing header is left as it stands: a later call with another date or description
    // changes nothing.
    if (!HasHeader(connection, kontering.vernr)) InsertHeader(connection, kontering);
  } catch (const std::exception& error) {
    // The failure becomes an error entry in the database log and does not propagate to the caller.
    LogBookingError(bookkeeping, std::string("Det gick inte att skriva headern för bokföringsposten.  ") + error.what(),
                    "SkapaBokforingHeader");
    result = kBookingException;
  }
  LogBookingStep(bookkeeping, "Skapar bokföring header SLUT", "", "");
  return result;
}

int SkapaBokforingRad(const BookkeepingServices& bookkeeping, Connection& connection, const PostingRecord& kontering) {
  LogBookingStep(bookkeeping, "Skapar bokföringsrad START", "vernr = " + std::to_string(kontering.vernr),
                 "SkapaBokforingRad");
  int result = kBookingOk;
  try {
    // Each call adds one row, so calling twice with the same record writes two rows numbered n and
    // n+1.
    InsertRow(connection, kontering);
  } catch (const std::exception& error) {
    LogBookingError(bookkeeping,
                    "Det gick inte att skriva raden för bokföringsposten. Verifikationnr: " +
                        std::to_string(kontering.vernr) + " " + error.what(),
                    "SkapaBokforingRad");
    result = kBookingException;
  }
  LogBookingStep(bookkeeping, "Skapar bokföringsrad SLUT", "", "");
  return result;
}

}  // namespace vardbro
