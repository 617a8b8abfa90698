/*
 * Tests that drive CommandDispatcher only through its public entry, with plain and encrypted
 * request documents, against a test installation. SetUp registers a handler for seven operations
 * that echoes a label, the context's organisation number and its connection string, so each
 * expected reply shows both the operation a document reached and the context it carried. Single
 * tests register another handler for one operation before dispatching, and the later registration
 * is the one that answers. The metrics test reads the module's counters after a batch of documents
 * and checks that each document was counted exactly once.
 */
#include "command/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/registry/settings.h"
#include "support/test_module.h"
#include "util/event_loop.h"

namespace vardbro {
namespace {

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each registered operation answers with its name and what the context held.
    for (const auto& [operation, name] : std::initializer_list<std::pair<Operation, std::string>>{
             {Operation::ConnectivityTest, "connectivity"},
             {Operation::ValidateClaimDoneTreatment, "done-treatment"},
             {Operation::SubmitClaimKundkorg, "submit"},
             {Operation::KassaValidateClaim, "kassa"},
             {Operation::ValidateTreatmentPlan, "plan"},
             {Operation::ReverseClaim, "reverse"},
             {Operation::PreAssessmentClaim, "pre-assessment"}}) {
      // The label is captured by copy, so each handler keeps its own string once the loop and its
      // initializer list are gone.
      handlers_.Register(operation, [label = name](CommandRequest& request) {
        // The reply is label|organisation number|connection string;
        // "/Submit_Claim_Kundkorg,orgnr=2" carries no connection string and so gives
        // "OK:submit|2|", ending in a bare bar.
        return Reply::Ok(label + "|" + request.context.organisationNumber + "|" +
                         request.context.clientConnectionString);
      });
    }
  }

  std::string Dispatch(std::string_view document) { return dispatcher_.HTTPServerNorvidaFKCommandGet(document); }

  // Outlives the module, whose tray window uses it until the module goes.
  EventLoop loop_;
  // Members are built in declaration order: the installation exists before module_ is created from
  // it, and the dispatcher is built last, from the three members above it.
  testing::TestModule installation_;
  ServiceModule& module_{installation_.Create()};
  CommandCipher cipher_{DefaultCommandKey()};
  CommandHandlers handlers_;
  CommandDispatcher dispatcher_{module_, cipher_, handlers_};
};

// "/Check_Connection" answers "OK:" without reaching a handler, while "/Check_Connection2" reaches
// ConnectivityTest. "/get_version" matches no row, so names are compared case-sensitively. A row
// can be retired with a text of its own ("/Submit_Claim") or answer that it is missing
// ("/Roundtrip"). Without orgnr, requestid fills the organisation number, so "r-4" appears there.
TEST_F(DispatcherTest, TheFirstNameOfTheTableFoundAnywhereInTheDocumentDecides) {
  struct Case {
    std::string document;
    std::string reply;
  } cases[] = {
      {"/Check_Connection", "OK:"},
      {"/Check_Connection2", "OK:connectivity||"},
      {"/Validate_Claim_Done_Treatment,orgnr=1", "OK:done-treatment|1|"},
      {"/Submit_Claim_Kundkorg,orgnr=2", "OK:submit|2|"},
      {"/Check_Kassa_Validate_Claim,orgnr=3", "OK:kassa|3|"},
      {"/Validate_Claim,requestid=r-4", "OK:plan|r-4|"},
      {"/Reverse_Claim", "OK:reverse||"},
      {"/Submit_Claim",
       "ERROR: \"Submit_Claim\" - Detta funktionsanrop har utgått. Kontrollera din version av Sirka/Vardbro!"},
      {"/Get_FKRelease", "OK:5"},
      {"/Get_Version", "OK:" + module_.ProgramVersion()},
      {"/Get_Loggdir", "OK:" + (installation_.Dir() / "NV_Vardbro_LoggDir").string() + "/"},
      {"/Pre_Assessment_Claim,orgnr=5", "OK:pre-assessment|5|"},
      // A parameter that holds a command name can change the choice.
      {"/Get_Version,note=Reverse_Claim", "OK:reverse||"},
      {"/Roundtrip", "ERROR: \"Roundtrip\" - Funktionen finns inte i denna version av Vardbro."},
      {"/get_version", "ERROR: Unknown command: /get_version"},
      {"/Nothing,orgnr=1", "ERROR: Unknown command: /Nothing,orgnr=1"},
  };
  // Each failure streams its document, so the failing case can be told apart from the others.
  for (const auto& c : cases) EXPECT_EQ(Dispatch(c.document), c.reply) << c.document;
}

// Keys are matched without regard to case (ORGNR), and requestid stands in for a missing orgnr.
// With spaces around "=", the key is not recognised and the number stays empty. Semicolons stay
// inside one value because only commas split parameters, and a "/" in the Data Source becomes "\".
// The DSN=klinik string leaves the context's connection string empty.
TEST_F(DispatcherTest, TheContextComesFromTheParameters) {
  struct Case {
    std::string document;
    std::string reply;
  } cases[] = {
      {"/Submit_Claim_Kundkorg,ORGNR=5566,requestid=r1", "OK:submit|5566|"},
      {"/Submit_Claim_Kundkorg,requestid=r1", "OK:submit|r1|"},
      {"/Submit_Claim_Kundkorg,orgnr = 5566", "OK:submit||"},
      {"/Submit_Claim_Kundkorg,orgnr=1,connectionstring=Provider=SQLOLEDB.1;Data Source=SRV/SQL;Initial Catalog=K",
       "OK:submit|1|Provider=SQLOLEDB.1;Data Source=SRV\\SQL;Initial Catalog=K"},
      {"/Submit_Claim_Kundkorg,orgnr=1,connectionstring=DSN=klinik", "OK:submit|1|"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dispatch(c.document), c.reply) << c.document;
}

// A handler's exception becomes "ERROR: Unknown error: " followed by its what() text, not a crash.
TEST_F(DispatcherTest, AHandlerThatFailsGivesAnUnknownError) {
  handlers_.Register(Operation::ReverseClaim,
                     [](CommandRequest&) -> Reply { throw std::runtime_error("the database went away"); });
  EXPECT_EQ(Dispatch("/Reverse_Claim"), "ERROR: Unknown error: the database went away");
}

// A first check that succeeds or fails with another error is answered as it is. For "not found"
// the patient is registered and checked again. A registration error, or an OK that holds
// "<error-code>" but no comma, ends there without a second check. Where a comma is present, the
// text after it is shown, and a Notice from the second check counts as "OK:".
TEST_F(DispatcherTest, CheckPatientRegistersAPatientFkDoesNotKnowAndChecksAgain) {
  struct Case {
    std::vector<Reply> checks;  // the replies of the first and second check
    Reply registration;
    std::string reply;
    int checksRun;
  };
  const Reply notFound = Reply::Error("Patienten kunde inte hittas");
  const Case cases[] = {
      {{Reply::Ok("allt väl")}, Reply::None(), "OK:allt väl", 1},
      {{Reply::Error("annat fel")}, Reply::None(), "ERROR: annat fel", 1},
      {{notFound, Reply::Ok("x")}, Reply::Ok("registrerad"), "OK:", 2},
      {{notFound}, Reply::Error("1,registreringen misslyckades"), "ERROR: registreringen misslyckades", 1},
      {{notFound},
       Reply::Ok("<error-code>7</error-code> utan komma"),
       "ERROR: OK:<error-code>7</error-code> utan komma",
       1},
      {{notFound, Reply::Ok("x,<error-code>9</error-code> nej")},
       Reply::Ok(),
       "ERROR: <error-code>9</error-code> nej",
       2},
      // A second check that fails otherwise is no success either.
      {{notFound, Reply::Error("igen")}, Reply::Ok(), "ERROR: igen", 2},
      {{notFound, Reply::Notice("OBS! Certifikatet går ut")}, Reply::Notice("1,x"), "OK:", 2},
  };
  for (const auto& c : cases) {
    int checksRun = 0;
    // Using checks.at means a third check would throw and turn into "Unknown error", so the
    // expected reply also pins how many checks ran. Registering again on each pass starts from
    // fresh captures.
    handlers_.Register(Operation::CheckPatient, [&](CommandRequest&) { return c.checks.at(checksRun++); });
    handlers_.Register(Operation::RegisterPatient, [&](CommandRequest&) { return c.registration; });
    EXPECT_EQ(Dispatch("/Check_Patient,orgnr=1"), c.reply)
        << c.checks[0].WireText() << " / " << c.registration.WireText();
    EXPECT_EQ(checksRun, c.checksRun);
  }
  // A registration request whose connection string mentions the check is a check.
  int checks = 0;
  // The comma operator counts the call and then returns the reply.
  handlers_.Register(Operation::CheckPatient, [&](CommandRequest&) { return ++checks, Reply::Ok("check"); });
  // A command name anywhere in the document can choose the row, so "Check_Patient" inside the
  // connection string overrides "Register_Patient".
  EXPECT_EQ(Dispatch("/Register_Patient,orgnr=1,connectionstring=Data Source=Check_Patient"), "OK:check");
  EXPECT_EQ(checks, 1);
}

// With no reply of its own, the handler's context gives the answer "OK:" + total + "," +
// responseId, and a total of 0 is answered as 1 ("OK:1,"). A handler's reply is passed on
// unchanged, even an OK that holds an error code. A throw gets the row's own prefix before what().
TEST_F(DispatcherTest, FetchAllMessagesAnswersTheCountAndTheResponse) {
  struct Case {
    int counters;
    std::string responseId;
    Reply handlerReply;
    bool fails;
    std::string reply;
  } cases[] = {
      {0, "", Reply::None(), false, "OK:1,"},
      {3, "resp-1", Reply::None(), false, "OK:3,resp-1"},
      {0, "", Reply::Error("Ingen anslutning"), false, "ERROR: Ingen anslutning"},
      {0, "", Reply::Ok("x <error-code>4</error-code>"), false, "OK:x <error-code>4</error-code>"},
      {0, "", Reply::None(), true, "ERROR: Det gick inte att hämta ersättningsinformation från FK! nätet är nere"},
  };
  for (const auto& c : cases) {
    // The handler checks that the dispatcher passed requestid in and started with an empty
    // responseId before it writes its results back into the context.
    handlers_.Register(Operation::FetchAllMessages, [&](CommandRequest& request) -> Reply {
      EXPECT_EQ(request.context.requestId, "req-9");
      EXPECT_EQ(request.context.responseId, "");
      if (c.fails) throw std::runtime_error("nätet är nere");
      request.context.fetchCounterTotal = c.counters;
      request.context.responseId = c.responseId;
      return c.handlerReply;
    });
    EXPECT_EQ(Dispatch("/Timer_FetchAllMessages,requestid=req-9"), c.reply);
  }
}

// SendAttachment puts its own text before the exception's. Read_Vemla with no reply gives an empty
// line, not "OK:".
TEST_F(DispatcherTest, RowsWithTheirOwnTextsAndNoText) {
  handlers_.Register(Operation::SendAttachment,
                     [](CommandRequest&) -> Reply { throw std::runtime_error("filen saknas"); });
  EXPECT_EQ(Dispatch("/SendAttachment,orgnr=1"),
            "ERROR: Det gick inte att skicka bifogade filer till FK! filen saknas");
  handlers_.Register(Operation::ReadVemla, [](CommandRequest&) { return Reply::None(); });
  EXPECT_EQ(Dispatch("/Read_Vemla"), "");
}

// The cases run in order against settings that persist. "newversion=1", a missing value and a
// non-number all leave "5". "4" sets 4 and clears NextVersionDate. "5" then starts from 4 and sets
// it back to 5, and each reply echoes the current version.
TEST_F(DispatcherTest, SetFKReleaseChangesTheReleaseOnlyForNumbersAboveOne) {
  struct Case {
    std::string document;
    std::string reply;
    std::string currentVersion;
  } cases[] = {
      {"/Set_FKRelease,newversion=1", "OK:5", "5"},    {"/Set_FKRelease", "OK:5", "5"},
      {"/Set_FKRelease,newversion=fyra", "OK:5", "5"}, {"/Set_FKRelease,newversion=4", "OK:4", "4"},
      {"/Set_FKRelease,newversion=5", "OK:5", "5"},
  };
  for (const auto& c : cases) {
    WriteSetting("\\FKVersion", "NextVersionDate", "2030-01-01");
    EXPECT_EQ(Dispatch(c.document), c.reply) << c.document;
    EXPECT_EQ(ReadSetting("\\FKVersion", "CurrentVersion"), c.currentVersion) << c.document;
    if (c.document.find("newversion=4") != std::string::npos) {
      EXPECT_EQ(ReadSetting("\\FKVersion", "NextVersionDate"), "");
    }
  }
}

TEST_F(DispatcherTest, EncryptedCommandsGetEncryptedReplies) {
  // EncryptedForm drops the leading "/", and DecodeDocument puts it back, so the decoded reply
  // below reads "/OK:…".
  const std::string request = EncryptedForm(cipher_, "/Get_Version");
  ASSERT_TRUE(request.starts_with("/@LB3@"));
  const std::string reply = Dispatch(request);
  ASSERT_TRUE(reply.starts_with("/@LB3@")) << reply;
  const DecodedDocument decoded = DecodeDocument(cipher_, reply);
  EXPECT_TRUE(decoded.encrypted);
  EXPECT_EQ(decoded.document, "/OK:" + module_.ProgramVersion());

  // Not a whole number of blocks: the document counts as plain.
  EXPECT_EQ(Dispatch("/@LB3@QUJD"), "ERROR: Unknown command: /@LB3@QUJD");
  // Text that is not Base64 counts as plain too. The unknown-command error then echoes the
  // document as it came, unencrypted.
  EXPECT_EQ(Dispatch("/@LB3@not base64!"), "ERROR: Unknown command: /@LB3@not base64!");
}

// Each command counts once, by the row that took it and by its reply line,
// whatever the handlers behind the row did.
TEST_F(DispatcherTest, EveryCommandIsCountedByTheRowThatTookItAndByItsReply) {
  handlers_.Register(Operation::ReverseClaim,
                     [](CommandRequest&) -> Reply { throw std::runtime_error("the database went away"); });
  handlers_.Register(Operation::ReadVemla, [](CommandRequest&) { return Reply::None(); });
  handlers_.Register(Operation::FetchAllMessages, [](CommandRequest&) { return Reply::None(); });
  // The patient check runs three handlers for an unknown patient: check, register, check.
  int checks = 0;
  // The first check reports "not found" and every later one gives a Notice, so the patient
  // document runs check, register, check and ends in "OK:".
  handlers_.Register(Operation::CheckPatient, [&checks](CommandRequest&) {
    return ++checks == 1 ? Reply::Error("Patienten kunde inte hittas") : Reply::Notice("OBS! Certifikatet går ut");
  });
  handlers_.Register(Operation::RegisterPatient, [](CommandRequest&) { return Reply::Ok("registrerad"); });

  // Thirteen documents. Three Check_Connection entries, one of them encrypted, are counted under
  // one row, so an encrypted request is counted by its decrypted name.
  const std::string documents[] = {
      "/Check_Connection",
      "/Check_Connection",
      EncryptedForm(cipher_, "/Check_Connection"),
      "/Check_Connection2",
      "/Get_Version",
      "/Get_Version,note=Reverse_Claim",  // the later name in the table's order takes it
      "/Submit_Claim",
      "/Submit_Claim_Kundkorg,orgnr=2",
      "/Check_Patient,orgnr=1",
      "/Read_Vemla",
      "/Timer_FetchAllMessages,requestid=r",
      "/get_version",
      "/@LB3@not base64!",
  };
  for (const std::string& document : documents) Dispatch(document);

  const ProgramMetrics& metrics = module_.Reporting().Metrics();
  const struct {
    std::string command;
    std::string outcome;
    uint64_t count;
  } expected[] = {
      {"Check_Connection", "ok", 3},       {"Check_Connection2", "ok", 1}, {"Get_Version", "ok", 1},
      {"Reverse_Claim", "error", 1},                                    // its handler threw: "Unknown error: …"
      {"Submit_Claim", "error", 1},                                     // the retired row
      {"Submit_Claim_Kundkorg", "ok", 1},  {"Check_Patient", "ok", 1},  // once, though three handlers ran
      {"Read_Vemla", "error", 1},                                       // no reply line is no "OK:"
      {"Timer_FetchAllMessages", "ok", 1}, {"unknown", "error", 2},
  };
  uint64_t total = 0;
  // Each row is checked by its outcome counter and by the number of durations recorded for it, and
  // the two must agree.
  for (const auto& [command, outcome, count] : expected) {
    EXPECT_EQ(metrics.Commands().Value({command, outcome}), count) << command << " " << outcome;
    EXPECT_EQ(metrics.CommandDurations().Count({command}), count) << command;
    total += count;
  }
  // The expected counts add up to the number of documents, so no document was left out or counted
  // twice.
  EXPECT_EQ(total, std::size(documents));
  // The first check failed and the registration ran, yet neither shows here. Counting is by the
  // row that took the document, with the outcome of its final reply line.
  EXPECT_EQ(metrics.Commands().Value({"Check_Patient", "error"}), 0u);
  EXPECT_EQ(metrics.Commands().Value({"Register_Patient", "ok"}), 0u);
  EXPECT_EQ(checks, 2);

  // Nothing of the rendered families comes from the document itself.
  std::string page;
  // Labels come only from row names and "unknown", so neither a lowercase command nor a parameter
  // from the document reaches the page.
  metrics.Render(page);
  EXPECT_EQ(page.find("get_version"), std::string::npos);
  EXPECT_EQ(page.find("note="), std::string::npos);
}

TEST_F(DispatcherTest, EveryCommandIsShownInTheTrayWindow) {
  // The tray window exists only after CreateMainForm. It shows the decrypted document, not its
  // encrypted form.
  module_.CreateMainForm(loop_);
  Dispatch(EncryptedForm(cipher_, "/Check_Connection"));
  EXPECT_EQ(module_.MainForm()->Messages().back(), "/Check_Connection");
}

}  // namespace
}  // namespace vardbro
