// What the daily patient check costs: CheckPatientsDaily (in this process,
// as the scheduler runs it) over N patients booked for today, each asked
// about with a CheckPatient.v5 exchange with the agency simulator over TLS
// with the clinic certificate and its stored FK data replaced, in a copy of
// the demo clinic's database on the PostgreSQL test server. Against the
// baseline of the same run: the same checks' SQL issued directly over ODBC on
// one connection plus one bare mutual-TLS exchange per patient (libcurl),
// DirectCheck. Prints patients per second, the ratio and the run's peak
// resident memory. Asserts nothing; exits with 1 when a patient was not
// checked.
//
//   vardbro_patient_bench [--patients N]   (default 1000)

#include <cstdio>
#include <memory>
#include <string>

#include "bench_support/bench_main.h"
#include "bench_support/process_figures.h"
#include "operations/patient/daily_patient_check.h"
#include "patient_bench/booked_patients.h"
#include "patient_bench/direct_check.h"
#include "support/in_process_agency.h"
#include "support/installation.h"
#include "tanden/port/tanden_hosts.h"
#include "tanden/port/tanden_operations.h"

namespace vardbro::patient_bench {
namespace {

using bench::SecondsSince;
using bench::StatusKiB;
using Clock = bench::SteadyClock;

constexpr int kFirstPatient = 20000;
constexpr int kWarmUpPatients = 10;
// The engine's run, its warm-up and the baseline's each check patients
// booked on a day of their own.
constexpr const char* kWarmUpDay = "2031-03-03";
constexpr const char* kEngineDay = "2031-03-04";
constexpr const char* kBaselineDay = "2031-03-05";

// The engine's agency services as the scheduler has them, with a clock the
// bench sets to the day it checks.
class Engine {
 public:
  explicit Engine(const testing::Installation& installation) : agency_(installation) {}

  void UpgradeSchema(const testing::TestDatabase& database) { agency_.Harness().Connected(database); }
  void CheckBookedOn(int year, int month, int day) {
    agency_.Harness().Clock().Set(LocalDateTime{year, month, day, 5, 45, 0});
    CheckPatientsDaily(agency_.Services());
  }
  std::string Log(const std::string& prefix) { return agency_.Harness().Log(prefix); }

 private:
  testing::InProcessAgency agency_;
};

// How many of the patients have the answer's data stored.
std::string Checked(testing::TestDatabase& database, int first, int count) {
  return database.Scalar(
      "SELECT COUNT(*) FROM FKHIGHCOSTCONTRACT H JOIN FKCHECK C ON C.PATIENTNR = H.PATIENTNR "
      "WHERE H.PATIENTNR BETWEEN " +
      std::to_string(first) + " AND " + std::to_string(first + count - 1));
}

int Run(int patients) {
  testing::Installation installation;
  installation.Stop();  // the program's own scheduler must not run; this process does
  testing::TestDatabase& database = installation.Database();
  testing::AgencySimulator& simulator = installation.Simulator();
  Engine engine(installation);
  engine.UpgradeSchema(database);
  // The demo clinic's event log would add the same entries to both sides.
  database.Execute("UPDATE FIELDCOUNTERS SET COUNTER = 0 WHERE TABLENAME = 'Sirka' AND FIELDNAME = 'Loggining_RT'");

  const int warmUpFirst = kFirstPatient;
  const int engineFirst = warmUpFirst + kWarmUpPatients;
  const int baselineFirst = engineFirst + patients;
  AddBookedPatients(database, warmUpFirst, kWarmUpPatients, kWarmUpDay);
  AddBookedPatients(database, engineFirst, patients, kEngineDay);
  AddBookedPatients(database, baselineFirst, patients, kBaselineDay);
  AddDirectJournalCounter(database.ConnectionString());

  std::printf("The daily patient check over %d patients booked for the day (CheckPatient.v5, data replaced)\n",
              patients);
  std::printf("vardbro: %s build, in process; baseline: the checks' SQL over ODBC + one libcurl TLS exchange each\n\n",
              VARDBRO_BENCH_BUILD_TYPE);

  engine.CheckBookedOn(2031, 3, 3);  // connect, schema check, certificate
  const long peakBefore = StatusKiB("VmHWM");
  const long rssBefore = StatusKiB("VmRSS");
  const Clock::time_point engineStart = Clock::now();
  engine.CheckBookedOn(2031, 3, 4);
  const double engineSeconds = SecondsSince(engineStart);
  const long peak = StatusKiB("VmHWM");
  const std::string engineChecked = Checked(database, engineFirst, patients);

  const std::string action = tanden::TandenHosts{.actionHost = testing::Installation::kActionHost}.SoapAction(
      tanden::TandenOperationNamed("FK_TV_CheckPatient_v5"));
  DirectCheck direct(database.ConnectionString(),
                     {.endpoint = simulator.Endpoint(),
                      .authorityFile = simulator.Pki() / "ca.pem",
                      .certificateFile = simulator.Pki() / "clinic.pem",
                      .keyFile = simulator.Pki() / "clinic-key.pem"},
                     action);
  for (const int patientnr : direct.BookedOn(kWarmUpDay)) direct.Check(patientnr);
  const Clock::time_point directStart = Clock::now();
  for (const int patientnr : direct.BookedOn(kBaselineDay)) direct.Check(patientnr);
  const double directSeconds = SecondsSince(directStart);
  const std::string directChecked = Checked(database, baselineFirst, patients);

  std::printf("                     patients/s  ms/patient\n");
  std::printf("vardbro daily check  %10.1f  %10.3f\n", patients / engineSeconds, 1000 * engineSeconds / patients);
  std::printf("baseline             %10.1f  %10.3f\n", patients / directSeconds, 1000 * directSeconds / patients);
  std::printf("\nvardbro/baseline time: %.2f   (goal <= 2)\n", engineSeconds / directSeconds);
  std::printf("peak RSS of the process: %ld KiB; growth of the peak during the run: %ld KiB (RSS before: %ld KiB)\n",
              peak, peak - peakBefore, rssBefore);

  const std::string expected = std::to_string(patients);
  std::printf("\nchecked: vardbro %s, baseline %s (of %d each)\n", engineChecked.c_str(), directChecked.c_str(),
              patients);
  if (engineChecked == expected && directChecked == expected) return 0;
  std::printf("FAILED\n");
  const std::string errors = engine.Log("GeneralError_");
  if (!errors.empty()) std::printf("\nGeneralError_ log of the run:\n%s\n", errors.substr(0, 4000).c_str());
  return 1;
}

}  // namespace
}  // namespace vardbro::patient_bench

int main(int argc, char** argv) {
  return vardbro::bench::RunSized(argc, argv, "vardbro_patient_bench", "--patients", 1000, vardbro::patient_bench::Run);
}
