#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/telemetry/program_metrics.h"
#include "util/clock.h"

// What the status page and the metrics page show: a value read from the
// program, its organisation slots, their databases, the certificates and the
// files at one moment, so that rendering needs nothing else.
namespace vardbro {

// A clinic of an organisation (TRKLINIK).
struct ClinicStatus {
  int64_t number = 0;    // KLINIKNR
  std::string name;      // KLINIK
  std::string clinicId;  // LEVNR1, the clinic-id FK knows it by
};

// An answer FK delivered that is kept and not applied (FKSVAR).
struct KeptAnswerStatus {
  int64_t number = 0;    // SVARNR
  std::string received;  // MOTTAGEN, "2026-12-01 08:30:00"
  std::string clinicId;  // KLINIKID
  std::string kind;      // SVARSTYP
  char state = 'P';      // 'P' pending, 'F' failed too often, 'U' unreadable
  int64_t attempts = 0;  // FORSOK
  std::string message;   // MEDDELANDE
};

// The practice database of a slot as a read with short timeouts found it.
struct DatabaseStatus {
  bool reachable = false;
  std::string error;  // why it is not reachable, or a table it could not read
  std::vector<ClinicStatus> clinics;
  int64_t pending = 0;  // answers kept with STATUS 'P'
  int64_t failed = 0;   // answers left for an operator: 'F' and 'U'
  // The newest of them (at most kMaxKeptAnswersShown), newest first.
  std::vector<KeptAnswerStatus> keptAnswers;

  static constexpr size_t kMaxKeptAnswersShown = 50;
};

// The client certificate a slot names.
struct CertificateStatus {
  std::string serial;                 // as the slot names it; empty: none named
  std::optional<TimePoint> notAfter;  // none: not found in the stores
  std::string subject;
};

struct SlotStatus {
  int number = 0;     // 1…10
  std::string orgnr;  // as the slot stores it
  bool namesDatabase = false;
  DatabaseStatus database;  // read only when the slot names a database
  std::optional<SlotFetchRecord> lastFetch;
  std::optional<AgencyExchangeRecord> lastExchange;
  CertificateStatus certificate;
  size_t answersSetAside = 0;  // answers in files, waiting for this slot's database
};

struct StatusSnapshot {
  TimePoint takenAt;
  std::string caption;      // "Norvida Vardbro  version: 4.26.0"
  std::string runMode;      // the window's status panel 1
  std::string environment;  // panel 2
  std::string endpoint;     // panel 3
  bool active = false;      // "Vardbro aktiv"
  Seconds uptime{0};
  uint64_t residentBytes = 0;
  std::vector<std::string> messages;  // the window's list, oldest first

  std::vector<SlotStatus> slots;  // the slots that name an organisation or a database
  int reminderDaysBefore = 31;    // \ShowCertifikatReminder DaysBefore

  std::vector<std::string> manualPaymentFiles;  // "FKPaymentsToInsertManually_*.log" in the log folder
  size_t answersSetAsideElsewhere = 0;          // answers in files for a database no slot names
  std::vector<std::string> spoolProblems;       // files of the spool that cannot be read

  std::optional<UpdateCheckRecord> lastUpdateCheck;
};

}  // namespace vardbro
