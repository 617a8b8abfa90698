#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace vardbro::fksim {

// One request as the simulator received and answered it.
struct ReceivedRequest {
  std::string time;       // HH:MM:SS
  std::string operation;  // the external name ("FK.TV.GetMessage"); empty when
                          // not recognised
  std::string requestId;
  std::string organizationNumber;
  std::string clinicId;
  std::string clientSubject;  // of the client certificate
  std::string clientSerial;   // hexadecimal, most significant byte first, as
                              // openssl prints it
  bool attachmentForm = false;
  std::size_t attachmentBytes = 0;
  std::string outcome;  // "answered …", "queued …", "fault: …"
  // The request element (attachments put back as base64), or the raw body
  // when it could not be read.
  std::string message;
};

// Every request since the start or the last reset. Safe to use from several
// threads.
class ReceivedLog {
 public:
  void Add(ReceivedRequest request);
  void Clear();

  // <received><request number="1" time=… operation=… request-id=…
  // organization-number=… clinic-id=… client-subject=… client-serial=…
  // attachment-form=… attachment-bytes=… outcome=…><message>the request
  // element as text</message></request>…</received>
  std::string Document() const;

 private:
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
};

}  // namespace vardbro::fksim
