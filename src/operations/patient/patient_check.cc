/*
 * Asks FK about one patient in the request version that the release and database allow, and
 * replaces the patient's stored FK data with the answer. GetPatientInfoFromFK3 picks the version
 * and dispatches to Check. Check builds the request from the KUNDER row, opens the journal row
 * before the call, and stores an answer only when it has a birth date. StoreAnswer rewrites the
 * check tables in one database2 transaction after locking the KUNDER row, numbering cheques
 * through ChequeNumbers. CommandParty and CommandPatientNumber read a command's parameters.
 */
#include "operations/patient/patient_check.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "db/odbc/transaction.h"
#include "db/schema/schema_probes.h"
#include "db/sources/clinic_heads.h"
#include "db/sources/patient_sources.h"
#include "db/sources/source_row_reading.h"
#include "db/writeback/patient_check_store.h"
#include "operations/request/patient_identity.h"
#include "operations/request/request_header.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Each version's request, port operation and whether its answer carries
// FK's comments.
struct CheckV3 {
  using Request = tanden::CheckPatientRequestV3;
  // Each trait ties a request type to its port operation, so Check is written once for all three
  // versions.
  static auto Ask(tanden::TandenPortType& port, const Request& request) { return port.CheckPatientV3(request); }
};
struct CheckV4 {
  using Request = tanden::CheckPatientRequestV4;
  static auto Ask(tanden::TandenPortType& port, const Request& request) { return port.CheckPatientV4(request); }
};
struct CheckV5 {
  using Request = tanden::CheckPatientRequestV5;
  static auto Ask(tanden::TandenPortType& port, const Request& request) { return port.CheckPatientV5(request); }
};

// The response 5 type carries FK's commentaries; the response 3 overload gives an empty list, so
// no comment rows are written for it.
const std::vector<tanden::CommentaryType>& CommentariesOf(const tanden::CheckPatientResponse5Type& answer) {
  return answer.commentary;
}
const std::vector<tanden::CommentaryType>& CommentariesOf(const tanden::CheckPatientResponse3Type&) {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<tanden::CommentaryType> kNone;
  return kNone;
}

std::runtime_error NotInKunder(int32_t patientnr) {
  return std::runtime_error("patient " + std::to_string(patientnr) + " is not in KUNDER");
}

template <class Answer>
void StoreAnswer(DataModule& dm, PatientCheckVersion version, int32_t patientnr, const Answer& answer) {
  Transaction write(dm.database2);
  // A patient missing from KUNDER raises before anything is deleted, and the transaction is not
  // committed.
  if (!LockPatientForCheckStore(dm.WriteBack(), patientnr)) {
    throw NotInKunder(patientnr);
  }
  // The earlier check's rows go first, so the rows below replace them instead of adding to them.
  DeleteCheck(dm.WriteBack(), patientnr);
  InsertHighCostContract(dm.WriteBack(), patientnr, answer.eligble, answer.preAssessmentStb, answer.stbAmountAvailable,
                         answer.subscription, answer.highCostDetails, answer.birthDate);
  // numbers[i] belongs to answer.atb[i]; both have the answer's length.
  const std::vector<int32_t> numbers = ChequeNumbers(version, answer.atb);
  for (size_t i = 0; i < answer.atb.size(); ++i)
    InsertPatientCheck(dm.WriteBack(), patientnr, numbers[i], answer.atb[i]);
  if (answer.subscription) {
    int32_t nr = 0;
    for (const std::string& diagnosis : answer.subscription->diagnosis)
      InsertCheckDiagnosis(dm.WriteBack(), patientnr, ++nr, diagnosis);
  }
  // Comments get their own counter from 1, as the diagnoses above do.
  int32_t nr = 0;
  for (const tanden::CommentaryType& commentary : CommentariesOf(answer)) {
    InsertCheckComment(dm.WriteBack(), patientnr, ++nr, commentary);
  }
  // Nothing is committed until every row has been written.
  write.Commit();
}

template <class Version>
int32_t Check(AgencyExchange& exchange, PatientCheckVersion version, int32_t patientnr,
              const PatientCheckParty& party) {
  DataModule& dm = exchange.Module();
  typename Version::Request request;
  SetRequestDefaults(request, exchange.ProgramVersion(), false);
  SetOrganisationAndUser(request, party.organisationNumber, party.headOfClinic);
  exchange.Track(request);
  OpenPatient(dm, patientnr);
  // An empty source means there is no KUNDER row; the source is closed before raising so it is not
  // left open.
  if (dm.sources.patient.IsEmpty()) {
    ClosePatient(dm);
    throw NotInKunder(patientnr);
  }
  GetSSNAll(ReadPatientKey(dm.sources.patient), request);
  ClosePatient(dm);

  // The journal row is opened before the request goes out, so it exists even when the call to FK
  // throws.
  const int32_t journal = exchange.OpenJournal(request, false, 0);
  const auto answer = Version::Ask(exchange.Port(), request);
  // FK gives a birth date only for a patient it knows; without one there is
  // nothing to replace the stored data with.
  if (answer.birthDate != tanden::Date{}) StoreAnswer(dm, version, patientnr, answer);
  return journal;
}

}  // namespace

Stop CommandParty(AgencyExchange& exchange, PatientCheckParty& party) {
  party.organisationNumber = exchange.Parameters().Value("orgnr");
  GetKlinikChef(exchange.Module(), party.headOfClinic, party.organisationNumber);
  std::string written;
  if (!exchange.UseCertificateOf(party.organisationNumber, &written)) {
    // The refusal's text comes back from UseCertificateOf through `written`.
    return Reply::ErrorLine(written);
  }
  return std::nullopt;
}

Stop CommandPatientNumber(const AgencyExchange& exchange, int32_t& patientnr) {
  const std::string text = exchange.Parameters().Value("patientnr");
  // Blanks around the number are trimmed before parsing, but the error message quotes the raw
  // text.
  const std::optional<int32_t> number = ParseInteger(Trim(text));
  if (!number) return Reply::Error("Patientnummer saknas eller är inget tal: \"" + text + "\"");
  patientnr = *number;
  return std::nullopt;
}

PatientCheckVersion ChoosePatientCheckVersion(int fkRelease, bool databaseKeepsComments) {
  // Release 4, for example, gives V3 whatever the database holds; release 5 gives V5 only when
  // FKCHECKCOMMENTS exists.
  if (fkRelease != 5) return PatientCheckVersion::V3;
  return databaseKeepsComments ? PatientCheckVersion::V5 : PatientCheckVersion::V4;
}

std::vector<int32_t> ChequeNumbers(PatientCheckVersion version, const std::vector<tanden::ATBType>& cheques) {
  // order starts as 0, 1, … n-1; for v4 and v5 it is stably sorted by end date, so cheques ending
  // the same day keep the answer's order.
  std::vector<size_t> order(cheques.size());
  std::iota(order.begin(), order.end(), size_t{0});
  if (version != PatientCheckVersion::V3) {
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cheques[a].endDate < cheques[b].endDate; });
  }
  std::vector<int32_t> numbers(cheques.size());
  // Inverts the ranking: with end dates [June, March, June], order becomes [1, 0, 2] and numbers
  // becomes [2, 1, 3].
  for (size_t rank = 0; rank < order.size(); ++rank) numbers[order[rank]] = static_cast<int32_t>(rank + 1);
  return numbers;
}

int32_t GetPatientInfoFromFK3(AgencyExchange& exchange, int fkRelease, int32_t patientnr,
                              const PatientCheckParty& party) {
  // The && evaluates left to right, so the table is probed only for release 5.
  const PatientCheckVersion version = ChoosePatientCheckVersion(
      fkRelease, fkRelease == 5 && TableExists(exchange.Module().probeQuery, "FKCHECKCOMMENTS"));
  switch (version) {
    case PatientCheckVersion::V5:
      return Check<CheckV5>(exchange, version, patientnr, party);
    case PatientCheckVersion::V4:
      return Check<CheckV4>(exchange, version, patientnr, party);
    case PatientCheckVersion::V3:
      // V3 breaks out to the final return, which also takes any value outside the enum.
      break;
  }
  return Check<CheckV3>(exchange, version, patientnr, party);
}

}  // namespace vardbro
