#pragma once

#include <string>

#include "claims_bench/agency_post.h"
#include "db/odbc/connection.h"

namespace vardbro::patient_bench {

// The least the daily check has to do for a patient, with nothing of
// vardbro in the way: the patient's row read, a journal row under a number
// from a counter, the CheckPatient.v5 request sent over mutual TLS
// (libcurl), and the stored FK data replaced — the four deletes and the
// contract and cheque inserts — in one transaction; on one connection.
class DirectCheck {
 public:
  DirectCheck(const std::string& connectionString, const claims_bench::AgencyAccess& agency, std::string soapAction);

  // The patients booked on the day (yyyy-mm-dd), as the batch lists them.
  std::vector<int> BookedOn(const std::string& day);
  void Check(int patientnr);

 private:
  Connection connection_;
  claims_bench::AgencyPost agency_;
  std::string soapAction_;
};

// The counter DirectCheck draws its journal numbers from.
void AddDirectJournalCounter(const std::string& connectionString);

}  // namespace vardbro::patient_bench
