/*
 * Registers the plain-HTTP control routes on a server and turns their query parameters and bodies
 * into Simulator calls. These calls script answers, faults and delays, queue answers, reset state
 * and report what was received. Every POST route goes through Post and Order, so a ControlError
 * raised while reading parameters becomes a 400 with its reason, and a success answers "OK". The
 * GET routes only read the simulator and have no such handling.
 */
#include "fksim/control_api.h"

#include <httplib.h>

#include <charconv>
#include <cmath>
#include <functional>

#include "util/text.h"

namespace vardbro::fksim {
namespace {

std::string Param(const httplib::Request& request, const std::string& name, const std::string& fallback = "") {
  return request.has_param(name) ? request.get_param_value(name) : fallback;
}

// Missing times means 1. Text that ParseInteger rejects, such as "two" or "1.5", refuses the
// order.
int TimesOf(const httplib::Request& request) {
  const std::string text = Param(request, "times", "1");
  const std::optional<int32_t> times = ParseInteger(text);
  if (!times) throw ControlError("times \"" + text + "\" is not a whole number");
  return *times;
}

ScriptRule RuleOf(const httplib::Request& request, ScriptRule::Kind kind) {
  ScriptRule rule;
  rule.kind = kind;
  // With no operation given, the rule matches any operation.
  rule.operation = Param(request, "operation", "*");
  rule.times = TimesOf(request);
  return rule;
}

// Runs an order; a refused one answers 400 with the reason.
void Order(httplib::Response& response, const std::function<std::string()>& order) {
  // Only ControlError is turned into a 400. Any other exception leaves this function and is
  // handled by the HTTP library.
  try {
    response.set_content(order(), "text/plain; charset=utf-8");
  } catch (const ControlError& error) {
    response.status = 400;
    response.set_content(std::string(error.what()) + "\n", "text/plain; charset=utf-8");
  }
}

void Post(httplib::Server& server, const char* path, std::function<std::string(const httplib::Request&)> order) {
  // The order is captured by value because the std::function argument is gone once Post returns.
  // The inner lambda captures by reference only for the length of this one call.
  server.Post(path, [order](const httplib::Request& request, httplib::Response& response) {
    Order(response, [&] { return order(request); });
  });
}

}  // namespace

void AddControlRoutes(httplib::Server& server, Simulator& simulator) {
  Post(server, "/control/enqueue", [&simulator](const httplib::Request& request) {
    simulator.Enqueue(Param(request, "clinic"), request.body);
    return std::string("OK\n");
  });
  Post(server, "/control/answer", [&simulator](const httplib::Request& request) {
    ScriptRule rule = RuleOf(request, ScriptRule::Kind::Answer);
    rule.answer = request.body;
    // The raw flag is set only by the exact value "1"; "true" or "yes" leave it off.
    rule.raw = Param(request, "raw") == "1";
    simulator.AddScript(std::move(rule));
    return std::string("OK\n");
  });
  Post(server, "/control/fault", [&simulator](const httplib::Request& request) {
    ScriptRule rule = RuleOf(request, ScriptRule::Kind::Fault);
    rule.fault.error.errorCode = Param(request, "code");
    rule.fault.error.errorText = Param(request, "text");
    if (request.has_param("details")) rule.fault.error.errorDetails = Param(request, "details");
    // With no reason given, the fault's reason repeats its error text.
    rule.fault.reason = Param(request, "reason", rule.fault.error.errorText);
    simulator.AddScript(std::move(rule));
    return std::string("OK\n");
  });
  Post(server, "/control/delay", [&simulator](const httplib::Request& request) {
    ScriptRule rule = RuleOf(request, ScriptRule::Kind::Delay);
    const std::string text = Param(request, "seconds");
    double seconds = -1;
    // The whole text must parse: "2s" stops early and is refused by the end check, as are "nan",
    // "inf", negatives and anything above one day. For example, 1.5 becomes 1500 ms, and 0.0004
    // rounds to 0 ms.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < 0 || seconds > 86400) {
      throw ControlError("seconds \"" + text + "\" is not a number of seconds from 0 to 86400");
    }
    rule.delay = std::chrono::milliseconds(std::llround(seconds * 1000));
    simulator.AddScript(std::move(rule));
    return std::string("OK\n");
  });
  Post(server, "/control/reset", [&simulator](const httplib::Request&) {
    simulator.Reset();
    return std::string("OK\n");
  });
  server.Get("/control/received", [&simulator](const httplib::Request&, httplib::Response& response) {
    // The body is whatever the simulator renders as its received-requests document, sent as XML.
    response.set_content(simulator.ReceivedDocument(), "application/xml; charset=utf-8");
  });
  server.Get("/control/delayed", [&simulator](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::to_string(simulator.Delayed()) + "\n", "text/plain; charset=utf-8");
  });
  server.Get("/control/queue", [&simulator](const httplib::Request& request, httplib::Response& response) {
    // A missing clinic parameter asks about the clinic with an empty id.
    response.set_content(std::to_string(simulator.QueueSize(Param(request, "clinic"))) + "\n",
                         "text/plain; charset=utf-8");
  });
}

}  // namespace vardbro::fksim
