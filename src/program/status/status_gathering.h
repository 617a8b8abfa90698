#pragma once

#include <map>
#include <optional>
#include <string>

#include "db/odbc/connection_pool.h"
#include "program/service/norvidafk.h"
#include "program/status/single_flight.h"
#include "program/status/status_snapshot.h"

namespace vardbro {

class CertificateStores;

// Reads the status snapshot from the running program: the tray window's
// model, the program's records, the organisation slots of the registry,
// their practice databases (on sessions of its own with short timeouts, one
// read per slot at a time), the client certificates of the stores, the
// manual payment files in the log folder and the answers set aside in files.
// Reads only: no call to FK, no schema check, nothing written. Safe from any
// number of threads.
class StatusGatherer {
 public:
  explicit StatusGatherer(ServiceModule& module);
  StatusSnapshot Gather();

 private:
  // The slot's status; none when the slot names neither an organisation nor
  // a database. Takes the slot's count from `setAside`.
  std::optional<SlotStatus> GatherSlot(int number, const CertificateStores& stores,
                                       std::map<std::string, size_t>& setAside);

  ServiceModule& module_;
  ConnectionPool pool_;
  SingleFlight<int, DatabaseStatus> reads_;
};

}  // namespace vardbro
