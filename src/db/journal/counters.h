#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/data_module.h"

// FIELDCOUNTERS: the numbers of the journal and of some practice tables, and a
// small settings store (a row per TABLENAME and FIELDNAME pair).
namespace vardbro {

// The next number of a counter, on database2 / database3, each draw in a unit
// of its own that is committed before the number is handed out: COUNTER is
// advanced by one UPDATE, so concurrent modules wait for each other's commit
// rather than conflict; the first number of a pair without a row is 1. A
// drawn number stays drawn whatever becomes of the caller's work. The
// connection must not be inside another unit (TransactionAlreadyOpen). A
// failure (a lost connection, two first numbers of a new pair at once) is
// rolled back and tried again 500 ms later, three attempts in all; then the
// number is -1.
int32_t DrawCounterOnDatabase2(DataModule& dm, std::string_view table, std::string_view field);
int32_t DrawCounterOnDatabase3(DataModule& dm, std::string_view table, std::string_view field);

// The settings store on database4, each call in a unit of its own (the
// connection must not be inside another). A missing row, or any error (logged
// with "Settings_"), reads as -1.
int32_t GetDataText(DataModule& dm, std::string_view header, std::string_view item);
// The same read as one statement, without the store's unit (two more round
// trips), for a setting read at every connect; an error is the caller's to
// report (ReportDataTextError).
struct DataTextRead {
  int32_t value = -1;
  std::string error;  // empty when the read worked
};
DataTextRead ReadDataText(DataModule& dm, std::string_view header, std::string_view item);
// Logs a failed read as GetDataText does.
void ReportDataTextError(DataModule& dm, const std::string& error);
void SetDataText(DataModule& dm, std::string_view header, std::string_view item, int32_t value);

}  // namespace vardbro
