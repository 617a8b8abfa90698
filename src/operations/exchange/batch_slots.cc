/*
 * Walks the batch organisation slots for a run, connects each wanted slot on the exchange's data
 * module and hands it to the caller's work, counting the slots whose database could not be
 * reached.
 */
#include "operations/exchange/batch_slots.h"

#include "util/clean_id.h"

namespace vardbro {

int ForEachConnectedSlot(AgencyExchange& exchange, std::string_view runName,
                         const std::function<bool(const OrganisationSlot&)>& wanted,
                         const std::function<void(const OrganisationSlot&)>& work) {
  DataModule& dm = exchange.Module();
  int unreachable = 0;
  for (int number = 1; number <= kBatchOrganisationSlots; ++number) {
    const OrganisationSlot slot = ReadOrganisationSlot(number, dm.Owner().dataLinkDirectory);
    if (CleanId(slot.orgnr).empty() || !wanted(slot)) continue;
    std::string written;
    if (!ConnectOrganisationSlot(dm, slot, &written)) {
      ++unreachable;
      dm.Owner().reporting.LogError(
          std::string(runName) + ": no connection to the database of " + slot.orgnr + ": " + written, "GeneralError_",
          0);
      continue;
    }
    // The certificate is switched before `work` runs, so its sends go out with this slot's
    // certificate.
    exchange.UseCertificate(slot.certificate);
    work(slot);
  }
  return unreachable;
}

}  // namespace vardbro
