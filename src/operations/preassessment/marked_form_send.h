#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/data_module.h"

namespace vardbro {

// A form of a batch run (a pre-assessment, a special-dental-care
// application) whose send marks — sent, under its journal row — are
// committed already, and what undoes them when FK did not get it.
struct MarkedForm {
  std::string_view runName;
  std::string what;  // "the pre-assessment 6001/1", for the log
  int32_t journal = 0;
  std::string_view requestId;
  // FK refused it with its error: the form is answered so (it would only be
  // refused again). False when the form has moved on since.
  std::function<bool()> closeRefused;
  // It never reached FK: pending again for the next run. False likewise.
  std::function<bool()> markNotSent;
};

// Sends the form (`send`) with the marks kept unless FK cannot have it (see
// SendMarked); the undo runs in a database2 transaction of its own. When the
// send fails and the marks stay, the log says the form stays sent until
// FK's answer comes ("GeneralError_"); the send's error goes on to the
// caller either way.
void SendMarkedForm(DataModule& dm, const MarkedForm& form, const std::function<void()>& send);

}  // namespace vardbro
