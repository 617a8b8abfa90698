/*
 * Table-driven checks of ConvertFailure. Each case pairs a policy form with a fixed FK fault or an
 * ordinary exception and compares reply, log, journal and report texts. Most cases compare by
 * prefix, so they pin down the wording without copying every detail of each text.
 */
#include "operations/exchange/failure_conversion.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/odbc/database_error.h"
#include "tanden/transport/remote_fault.h"

namespace vardbro {
namespace {

// The constructor takes message, actor, fault code and detail, in that order, as the expected log
// "Felaktigt anrop Actor: FK code:env:Receiver detail<detail>…" shows. The detail carries the
// error-code 221, error-text and error-details elements that FaultCodeAndText and the batch forms
// pick out.
const ERemotableException kFaultWithText(
    "Felaktigt anrop", "FK", "env:Receiver",
    "<detail><FK.TV.ErrorResponse><error-code>221</error-code><error-text>Patienten finns inte</error-text>"
    "<error-details>personnummer 191212121212</error-details></FK.TV.ErrorResponse></detail>");
// FK's error-text is blank: the reply falls back on faultstring and detail.
const ERemotableException kFaultWithoutText("Tekniskt fel", "FK", "env:Receiver",
                                            "<faultstring>Tekniskt fel</faultstring><detail>nere</detail>"
                                            "<error-code>9</error-code><error-text> </error-text>");

// The replySoFar here is Reply::Ok(), so the Standard non-fault case shows it appended as ", OK:".
TEST(FailureConversionTest, RepliesReportsAndJournalMessagesPerForm) {
  // No form is set here, and the expected texts are the ones the Standard branch produces.
  const FailurePolicy standard{.handlerName = "Proc_Submit_Claim_Kundkorg_ver3",
                               .failureSentence = "Det gick inte att skicka ersättningskravet till FK!"};
  const FailurePolicy plan{.handlerName = "Proc_Validate_Claim_ver3",
                           .failureSentence = "Det gick inte att kontrollera ersättningen!",
                           .form = FailurePolicy::Form::FaultCodeAndText};
  const FailurePolicy cashDesk{.handlerName = "Validate_CurrentKassa_Claim_ver3",
                               .failureSentence = "Det gick inte att kontrollera ersättningen från kassan!",
                               .form = FailurePolicy::Form::CashDesk};
  // Only the "ERROR: " prefix and the class name EDatabaseError are checked, so the case does not
  // depend on how DatabaseError words its what().
  const DatabaseError database("08S01", "the server closed the connection");
  const std::runtime_error other("kundkorgen har fler än 100 behandlingar");
  const Reply soFar = Reply::Ok();

  // The references point at locals in the same scope, and these live until the loop has finished.
  struct Case {
    const FailurePolicy& policy;
    const std::exception& error;
    std::string reply;
    std::string log;
    std::string journal;
  } cases[] = {
      {standard, kFaultWithText,
       "ERROR: Det gick inte att skicka ersättningskravet till FK!\r\rERROR: Feltext: Patienten finns inte\r"
       "Feldetaljer: personnummer 191212121212",
       "ERemotableExceptionerror raised, with message: Felaktigt anrop Actor: FK code:env:Receiver detail<detail>", ""},
      {standard, kFaultWithoutText,
       "ERROR: Det gick inte att skicka ersättningskravet till FK!\r\rERROR: Tekniskt fel\rFeldetaljer: nere",
       "ERemotableExceptionerror raised, with message: Tekniskt fel Actor: FK code:env:Receiver detail", ""},
      {standard, other,
       "ERROR: Det gick inte att skicka ersättningskravet till FK!\r\rERROR: kundkorgen har fler än 100 "
       "behandlingar, OK:",
       "Exception error raised, with message: kundkorgen har fler än 100 behandlingar", ""},
      {plan, kFaultWithText,
       "ERROR: Det gick inte att kontrollera ersättningen!\r\rFelkod: 221\rFelmeddelande: Patienten finns inte; "
       "personnummer 191212121212",
       "ERemotableException1 error raised, with message: Felaktigt anrop Actor: FK code:env:Receiver detail",
       "ERROR: <detail><FK.TV.ErrorResponse><error-code>221"},
      {plan, database, "ERROR: ", "EDatabaseError error raised, with message: ", ""},
      {cashDesk, kFaultWithText, "ERROR: Feltext: Patienten finns inte\rFeldetaljer: personnummer 191212121212",
       "Felaktigt anrop", ""},
      {cashDesk, other,
       "ERROR: Det gick inte att kontrollera ersättningen från kassan!\r\rkundkorgen har fler än 100 behandlingar",
       "kundkorgen har fler än 100 behandlingar", ""},
  };
  // Every form must yield a reply that Failed() reports as a failure. The texts are compared by
  // prefix, and the actual text is streamed on a mismatch.
  for (const Case& c : cases) {
    const ConvertedFailure failure = ConvertFailure(c.policy, c.error, soFar);
    EXPECT_TRUE(failure.reply.Failed());
    EXPECT_TRUE(failure.reply.WireText().starts_with(c.reply)) << failure.reply.WireText();
    EXPECT_TRUE(failure.logText.starts_with(c.log)) << failure.logText;
    EXPECT_TRUE(failure.journalMessage.starts_with(c.journal)) << failure.journalMessage;
  }
}

// An ordinary exception under FaultCodeAndText leaves out the failureSentence and keeps the
// earlier reply after ", ": "ERROR: anslutningen bröts, ERROR: 1 Nekad\r".
TEST(FailureConversionTest, AnotherFailureKeepsTheReplySoFarBehindTheMessage) {
  const FailurePolicy plan{.handlerName = "Proc_Validate_Claim_ver3",
                           .failureSentence = "Det gick inte att kontrollera ersättningen!",
                           .form = FailurePolicy::Form::FaultCodeAndText};
  const ConvertedFailure failure =
      ConvertFailure(plan, std::runtime_error("anslutningen bröts"), Reply::Error("1 Nekad\r"));
  EXPECT_EQ(failure.reply.WireText(), "ERROR: anslutningen bröts, ERROR: 1 Nekad\r");
}

// The replies here are compared exactly, with Reply::None() as the reply so far, because none of
// these forms reads it. The report is checked as well.
TEST(FailureConversionTest, ThePatientCheckRegistrationBatchRowAndConnectivityForms) {
  const FailurePolicy command{.handlerName = "Check_Patient", .form = FailurePolicy::Form::PatientCheck};
  const FailurePolicy registration{.handlerName = "RegisterPatient",
                                   .failureSentence = "Det gick inte att registrera patienten!",
                                   .form = FailurePolicy::Form::Registration};
  const FailurePolicy batch{.handlerName = "CheckOnePatient", .form = FailurePolicy::Form::BatchPatientCheck};
  const FailurePolicy connectivity{.handlerName = "check_connection", .form = FailurePolicy::Form::ConnectivityTest};
  const FailurePolicy preAssessment{.handlerName = "Service_Proc_Pre_Assessment_Claim_Ver2b",
                                    .form = FailurePolicy::Form::BatchRow};
  const std::runtime_error other("patient 7 is not in KUNDER");
  // A lead with a leading space gives "ERemotableException error raised". That is the log the
  // PatientCheck and BatchPatientCheck faults produce, and the PatientCheck report starts with it.
  const std::string faultLog =
      "ERemotableException error raised, with message: Felaktigt anrop Actor: FK code:env:Receiver detail<detail>";

  struct Case {
    const char* name;
    const FailurePolicy& policy;
    const std::exception& error;
    std::string reply;
    std::string log;      // starts so
    std::string journal;  // starts so
    std::string report;   // starts so
  } cases[] = {
      {"command, fault", command, kFaultWithText,
       "ERROR: Feltext: Patienten finns inte\rFeldetaljer: personnummer 191212121212", faultLog,
       "ERROR: Feltext: Patienten finns inte", faultLog},
      {"command, other", command, other, "ERROR: patient 7 is not in KUNDER",
       "Exception error raised, with message: patient 7 is not in KUNDER", "",
       "Error in Check_Patient: Exception error raised"},
      {"registration, fault", registration, kFaultWithText,
       "ERROR: Det gick inte att registrera patienten!\r\rERROR: Feltext: Patienten finns inte\rFeldetaljer: "
       "personnummer 191212121212",
       "ERROR: ERemotableException1 error raised, with message: Felaktigt anrop", "",
       "Error in RegisterPatient: ERROR: ERemotableException1 error raised"},
      {"registration, other", registration, other,
       "ERROR: Det gick inte att registrera patienten!\r\rERROR: patient 7 is not in KUNDER",
       "Exception error raised, with message: patient 7", "", "Error in RegisterPatient: Exception"},
      {"batch, fault", batch, kFaultWithText, "ERROR: <error-code>221</error-code>,", faultLog, "Patienten finns inte",
       "Error in CheckOnePatient: ERemotableException error raised"},
      {"batch, other", batch, other, "ERROR: patient 7 is not in KUNDER", "Exception error raised", "",
       "Error in CheckOnePatient: "},
      {"pre-assessment row, fault", preAssessment, kFaultWithText,
       "ERROR: Feltext: Patienten finns inte\rFeldetaljer: personnummer 191212121212",
       "ERemotableException1 error raised, with message: Felaktigt anrop", "personnummer 191212121212",
       "Error in Service_Proc_Pre_Assessment_Claim_Ver2b: ERemotableException1 error raised"},
      {"pre-assessment row, other", preAssessment, other, "ERROR: patient 7 is not in KUNDER",
       "Exception2 error raised, with message: patient 7", "", "Error in Service_Proc_Pre_Assessment_Claim_Ver2b: "},
      {"connectivity, fault", connectivity, kFaultWithText,
       "ERROR: ERemotableException error raised, with message: Felaktigt anrop", "ERemotableException error raised", "",
       "Error in check_connection: "},
      {"connectivity, other", connectivity, other,
       "ERROR: Exception error raised, with message: patient 7 is not in KUNDER", "Exception error raised", "",
       "Error in check_connection: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOPED_TRACE above tags any failure with the case name, since all the cases share one loop.
    const ConvertedFailure failure = ConvertFailure(c.policy, c.error, Reply::None());
    EXPECT_TRUE(failure.reply.Failed());
    EXPECT_EQ(failure.reply.WireText(), c.reply);
    EXPECT_TRUE(failure.logText.starts_with(c.log)) << failure.logText;
    EXPECT_TRUE(failure.journalMessage.starts_with(c.journal)) << failure.journalMessage;
    EXPECT_TRUE(failure.report.starts_with(c.report)) << failure.report;
  }
  // The command's fault is reported with the reply the client got.
  const ConvertedFailure fault = ConvertFailure(command, kFaultWithText, Reply::None());
  // The PatientCheck fault is the only case whose report the form writes itself, so it must equal
  // the log text, ": " and the reply wire text, and ConvertFailure must not overwrite it.
  EXPECT_EQ(fault.report, fault.logText + ": " + fault.reply.WireText());
}

}  // namespace
}  // namespace vardbro
