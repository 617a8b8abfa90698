/*
 * Sends a stored attachment's files to FK, one request per file, all under one request-id.
 * SendAttachmentCommand connects the organisation's database and parses patientnr and lopnr. It
 * then retries until it holds the attachment's sending row, and only after that runs
 * AttachmentSending::Send. Send reads the unsent attachment and checks its claim's clinic. It
 * opens a journal row and stores the request-id on a first sending, or reuses the stored one. It
 * then sends each unsent file through SendFile. Every file's mark is committed at once in its own
 * transaction through Write.
 */
#include "operations/attachments/send_attachment.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "db/connect/organisation_slots.h"
#include "db/journal/fk_journal.h"
#include "db/journal/sending_claims.h"
#include "db/odbc/transaction.h"
#include "db/sources/attachment_sources.h"
#include "db/writeback/attachment_writes.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/request/request_header.h"
#include "tanden/transport/remote_fault.h"
#include "util/text.h"

namespace vardbro {

namespace {

// How long a command waits for another one sending the same attachment.
constexpr int kTurnWaits = 300;
// With 300 waits of 200 ms each, a command gives up after about a minute of waiting.
constexpr std::chrono::milliseconds kTurnWait{200};
constexpr int32_t kFileNotNumbered = 666;

class AttachmentSending {
 public:
  AttachmentSending(AgencyExchange& exchange, int32_t patientnr, int32_t lopnr)
      : exchange_(exchange), dm_(exchange.Module()), patientnr_(patientnr), lopnr_(lopnr) {}

  Reply Send() {
    const std::optional<UnsentAttachment> attachment = ReadUnsentAttachment(dm_, patientnr_, lopnr_);
    if (!attachment) return Reply::Error("Bilagan " + Name() + " finns inte!");
    const std::string transaction(Trim(attachment->transactionId));
    const std::string storedRequestId(Trim(attachment->requestId));
    const std::vector<AttachmentFile>& files = attachment->files;
    if (files.empty()) return Reply::Error("Bilagan " + Name() + " har inga filer!");

    ClinicRecord clinic;
    // A transaction id with no clinic gives 0. That case is refused here, before any request is
    // built.
    const int32_t kliniknr = ReadClinicOfClaim(dm_, transaction);
    if (kliniknr == 0) {
      return Reply::Error("Hittade inte den valda Specialistkliniken! Kontrollera att du angivit rätt ClaimID.");
    }
    if (Stop stop = exchange_.CheckClinic(kliniknr, clinic)) return *stop;

    tanden::SendAttachmentRequestV2 request;
    SetRequestDefaults(request, exchange_.ProgramVersion(), false);
    SetOrganisationAndUser(request, clinic.organisationNumber, clinic.headOfClinic);
    request.clinicId = tanden::Decimal(clinic.clinicId);
    // The two numbers are joined with no separator, so patientnr 12 with lopnr 3 gives "123".
    request.externalId = std::to_string(patientnr_) + std::to_string(lopnr_);
    request.transactionId = tanden::Decimal(transaction);
    const bool firstSending = storedRequestId.empty();
    int32_t journal = 0;
    if (firstSending) {
      // The request-id and its journal row are there before the first file
      // goes, so a sending cut short goes on under them.
      journal = exchange_.OpenJournal(request, true, kliniknr);
      // The request-id is committed at once, so it survives the failure of a later file.
      Transaction write(dm_.database2);
      SetAttachmentRequestId(dm_.WriteBack(), patientnr_, lopnr_, request.requestId);
      write.Commit();
    } else {
      request.requestId = storedRequestId;
      exchange_.Track(request);
    }

    int sent = 0;
    for (size_t index = 0; index < files.size(); ++index) {
      const AttachmentFile& file = files[index];
      // A skipped file still counts toward the end flag. The flag belongs to the list's last file,
      // so if that file went in an earlier run, no request in this run carries it.
      if (file.sent) continue;
      request.endFlag = index + 1 == files.size();
      request.filename = AttachmentFileName(clinic.clinicId, file.name, dm_.ModuleClock().LocalNow());
      request.content.text = tanden::Bytes{file.bytes};
      // A refusal returns at once and leaves the later files unsent, for a repeated command to
      // send.
      if (std::optional<Reply> refused = SendFile(request, file)) return *refused;
      ++sent;
    }
    // A resumed sending marks neither the attachment nor the journal row. The same holds for a
    // first sending that found every file already sent.
    if (firstSending && sent > 0) {
      Transaction write(dm_.database2);
      MarkAttachmentSent(dm_.WriteBack(), patientnr_, lopnr_);
      UpdateJournalRowAfterSend(dm_, journal, "OK:", "", patientnr_, "");
      write.Commit();
    }
    return Reply::Ok();
  }

 private:
  std::string Name() const { return std::to_string(patientnr_) + "/" + std::to_string(lopnr_); }

  // Sends one file and marks it at once; FK's refusal marks it "E" and is
  // the command's reply.
  std::optional<Reply> SendFile(const tanden::SendAttachmentRequestV2& request, const AttachmentFile& file) {
    try {
      exchange_.Port().SendAttachmentV2(request);
    } catch (const ERemotableException& fault) {
      const std::string detail(fault.FaultDetail());
      // FELKOD is a number: a code FK gives otherwise is stored as 666.
      const int32_t felkod = ParseInteger(Trim(ElementText(detail, "error-code"))).value_or(kFileNotNumbered);
      const std::string felmsg =
          std::string(ElementText(detail, "error-text")) + "; " + std::string(ElementText(detail, "error-details"));
      // The failure mark is committed in its own transaction before the reply is built.
      Write([&] { MarkAttachmentItemFailed(dm_.WriteBack(), lopnr_, file.lopnr, felkod, felmsg); });
      return Reply::Error("Den bifogade filen markerad med \"E\" är felaktig! Se fel nedan.\r\rFelkod: " +
                          std::to_string(felkod) + "\rFelmeddelande: " + felmsg);
    } catch (const std::exception& error) {
      dm_.LogError(std::string("Error in Send_Attachment_Request.Repeat_Until(Done): ") + error.what(),
                   "GeneralError_");
      Write([&] { MarkAttachmentItemFailed(dm_.WriteBack(), lopnr_, file.lopnr, std::nullopt, error.what()); });
      // Any other failure is logged and marks the file failed with no code. The failure is then
      // rethrown to the caller, and the files after it stay unsent.
      throw;
    }
    Write([&] { MarkAttachmentItemSent(dm_.WriteBack(), lopnr_, file.lopnr); });
    return std::nullopt;
  }

  // A file's mark is committed at once, whatever happens to the next file.
  template <class Mark>
  void Write(const Mark& mark) {
    Transaction write(dm_.database2);
    mark();
    write.Commit();
  }

  AgencyExchange& exchange_;
  DataModule& dm_;
  const int32_t patientnr_;
  const int32_t lopnr_;
};

}  // namespace

// The name splits at its first dot, so clinic "42" and file "xray.tar.gz" give
// "42_xray_<yyyymmdd>.tar.gz". A name without a dot gets the date at its end.
std::string AttachmentFileName(std::string_view clinicId, std::string_view fileName, const LocalDateTime& day) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", day.year, day.month, day.day);
  const size_t dot = fileName.find('.');
  const std::string_view base = fileName.substr(0, dot);
  const std::string_view rest = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot);
  return std::string(clinicId) + "_" + std::string(base) + "_" + date + std::string(rest);
}

Reply SendAttachmentCommand(const AgencyServices& services, CommandRequest& command) {
  AgencyExchange exchange(services, command,
                          {.handlerName = "Send_Attachment_Request",
                           .failureSentence = "Det gick inte att skicka bifogade filer till FK!"});
  return exchange.Run(Reply::Ok(), [&](Reply&) {
    std::string orgnr = exchange.Parameters().Value("orgnr");
    // An empty or blank orgnr falls back to the orgnr of the first organisation slot.
    if (Trim(orgnr).empty()) orgnr = ReadOrganisationSlot(1, services.owner.dataLinkDirectory).orgnr;
    if (Stop stop = exchange.ConnectAs(orgnr)) return *stop;
    const std::optional<int32_t> patientnr = ParseInteger(Trim(exchange.Parameters().Value("patientnr")));
    const std::optional<int32_t> lopnr = ParseInteger(Trim(exchange.Parameters().Value("lopnr")));
    if (!patientnr || !lopnr) return Reply::Error("SendAttachment needs a patientnr and a lopnr that are numbers");

    DataModule& dm = exchange.Module();
    std::optional<SendingClaim> turn;
    // Each try builds a fresh SendingClaim, and emplace destroys the previous, unheld one first.
    // The held claim lives until the lambda returns, so it covers the sending and the commit.
    for (int waits = 0;; ++waits) {
      turn.emplace(dm, SendingRow{"FK_ATTACHMENTS", *patientnr, *lopnr}, "SendAttachment");
      if (turn->Held()) break;
      // The limit is checked after each attempt, so a command tries 301 times and sleeps 300 times
      // before it refuses.
      if (waits == kTurnWaits) return Reply::Error("Bilagan skickas redan av en annan begäran; försök igen senare.");
      dm.ModuleClock().SleepFor(kTurnWait);
    }
    const Reply reply = AttachmentSending(exchange, *patientnr, *lopnr).Send();
    // The work is committed even when Send replied with an error. Only an exception skips this
    // commit.
    exchange.CommitWork();
    return reply;
  });
}

}  // namespace vardbro
