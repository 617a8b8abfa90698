/*
 * Turns ODBC return codes into DatabaseError, reading the handle's diagnostic records for the
 * SQLSTATE and the message text.
 */
#include "db/odbc/database_error.h"

#include <sqlext.h>

#include "db/odbc/wide_text.h"
#include "util/password_mask.h"

namespace vardbro {

namespace {

DatabaseError DiagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle, const char* action) {
  std::string firstState;
  std::string message;
  // Records are numbered from 1, and the loop ends when SQLGetDiagRecW stops succeeding, as with
  // SQL_NO_DATA past the last record. Only the first record's SQLSTATE is kept, while every
  // record's text is joined.
  for (SQLSMALLINT record = 1;; ++record) {
    SQLWCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    SQLWCHAR text[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN result = SQLGetDiagRecW(handleType, handle, record, state, &nativeError, text,
                                            static_cast<SQLSMALLINT>(std::size(text)), &length);
    if (!OdbcSucceeded(result)) break;
    if (firstState.empty()) firstState = FromWide(state, 5);
    if (!message.empty()) message += "; ";
    // length is the text's full length and may exceed the buffer, so the copy is capped at 1023
    // characters.
    message += FromWide(text, std::min<size_t>(static_cast<size_t>(length), std::size(text) - 1));
  }
  if (firstState.empty()) firstState = "HY000";
  if (message.empty()) message = std::string("database ") + action + " failed without a message";
  while (!message.empty() && (message.back() == '\n' || message.back() == ';')) message.pop_back();
  // Some drivers quote the connection string in their messages.
  return DatabaseError(firstState, MaskPasswords(message));
}

}  // namespace

void CheckOdbc(SQLRETURN result, SQLSMALLINT handleType, SQLHANDLE handle, const char* action) {
  if (OdbcSucceeded(result) || result == SQL_NO_DATA) return;
  // An invalid handle has no diagnostics to read, so a fixed message is used.
  if (result == SQL_INVALID_HANDLE) {
    throw DatabaseError("HY000", std::string("database ") + action + ": invalid handle");
  }
  throw DiagnosticsOf(handleType, handle, action);
}

}  // namespace vardbro
