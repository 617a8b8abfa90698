#pragma once

#include "fksim/simulator.h"

namespace httplib {
class Server;
}

// The control interface, plain HTTP on the loopback address:
//
//   POST /control/enqueue?clinic=C        body: one GetMessage slot element
//   POST /control/answer?operation=O&times=N   body: an answer element or a
//   slot POST
//   /control/fault?operation=O&times=N&code=C&text=T[&details=D][&reason=R]
//   POST /control/delay?operation=O&times=N&seconds=S
//   GET  /control/received                the received requests as XML
//   GET  /control/queue?clinic=C          how many answers wait for the clinic
//   POST /control/reset                   empties queues, script and received
//   list
//
// O is an operation's external name ("FK.TV.SubmitClaim.v3") or "*" (the
// default); N how many requests the order serves (default 1, 0: all until
// reset). Answers are "OK" or status 400 with the reason.
namespace vardbro::fksim {

void AddControlRoutes(httplib::Server& server, Simulator& simulator);

}  // namespace vardbro::fksim
