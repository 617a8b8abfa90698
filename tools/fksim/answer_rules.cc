/*
 * Decides how the agency simulator answers each request. ApplyAnswerRules looks up the operation's
 * name in a fixed table and runs that entry's rule on the request text. A rule reads the request
 * and returns a RuleOutcome: the immediate answer text and, for operations answered later, a
 * GetMessage response with one slot set. Treatment lines are judged alike by every claim rule.
 * Claim, contract and case numbers come from the counter that RuleContext points to. The Queued*
 * functions read back which slot a queued response carries.
 */
#include "fksim/answer_rules.h"

#include <array>
#include <charconv>
#include <chrono>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <vector>

#include "fksim/request_error.h"
#include "tanden/model/message_reader.h"
#include "tanden/model/message_writer.h"

namespace vardbro::fksim {
namespace {

using namespace vardbro::tanden;

// A line with this treatment code is denied. Every other code is accepted.
constexpr std::string_view kDeniedTreatment = "999";
// A validated claim whose priced lines total at least this much, denied lines included, gets the
// pre-assessment flag.
constexpr double kPreAssessmentLimit = 15000;

// fetch_add hands out the counter's current value and advances it, so successive rules get
// successive numbers.
std::string NextNumber(RuleContext& context) { return std::to_string(context.nextNumber->fetch_add(1)); }

template <ElementClass Answer>
std::string Text(const Answer& answer, const RuleContext& context) {
  return WriteMessageText(answer, context.typesNamespace);
}

// An answer carries the request's request-id and organisation number.
template <class Answer>
Answer AnswerTo(const TandenMessageType& request) {
  Answer answer;
  answer.requestId = request.requestId;
  answer.organizationNumber = request.organizationNumber;
  return answer;
}

// Sets the slot of the queued answer, with the request's request-id.
template <auto Slot>
auto& QueueIn(GetMessageResponseType& queued, const TandenMessageType& request) {
  using Queued = typename std::remove_cvref_t<decltype(queued.*Slot)>::value_type;
  // Slot points to an optional member of the response. emplace sets it to a fresh answer, whose
  // type is the optional's value_type.
  Queued& answer = (queued.*Slot).emplace();
  answer.requestId = request.requestId;
  return answer;
}

// A leading '+' is skipped because from_chars does not accept it, and any character left over
// makes the amount an error: "+120.50" gives 120.5, while "12,5" throws RequestError.
double AmountOf(const Decimal& value) {
  const std::string& text = value.Text();
  const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
  double amount = 0;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), amount);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw RequestError("the amount \"" + text + "\" is not a number");
  }
  return amount;
}

// Always two decimals: 6540 becomes "6540.00". If formatting fails, the amount is "0.00".
Decimal AmountText(double amount) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 2);
  return Decimal(error == std::errc() ? std::string(buffer, end) : std::string("0.00"));
}

// The verdict on the treatment lines of a claim or pre-assessment.
struct LineVerdicts {
  // One entry per line, in request order, so that ItemResults can index it alongside the same
  // lines.
  std::vector<bool> denied;
  bool anyDenied = false;
  double acceptedTotal = 0;
  double pricedTotal = 0;
};

// Example: lines priced 100 and 50, the second with code 999, give denied {false, true},
// anyDenied, acceptedTotal 100 and pricedTotal 150. A price that is not a number throws before any
// verdict is returned.
template <class Treatment>
LineVerdicts JudgeLines(const std::vector<Treatment>& lines) {
  LineVerdicts verdicts;
  for (const Treatment& line : lines) {
    const bool denied = line.treatment == kDeniedTreatment;
    const double price = AmountOf(line.price);
    verdicts.denied.push_back(denied);
    verdicts.anyDenied = verdicts.anyDenied || denied;
    verdicts.pricedTotal += price;
    if (!denied) verdicts.acceptedTotal += price;
  }
  return verdicts;
}

// Gives each line a result with its item-id and the accepted or denied status passed in. A denied
// line also gets a comment naming its treatment code. The verdicts must come from these same
// lines.
template <class Result, class Treatment, class Status>
std::vector<Result> ItemResults(const std::vector<Treatment>& lines, const LineVerdicts& verdicts, Status accepted,
                                Status denied) {
  std::vector<Result> results;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Result& result = results.emplace_back();
    result.itemId = lines[i].itemId;
    result.status = verdicts.denied[i] ? denied : accepted;
    if (verdicts.denied[i]) result.reimbursementComment = "Åtgärd " + lines[i].treatment + " ersätts inte";
  }
  return results;
}

// The immediate answer to every request is a receipt. Operations answered later add their answer
// as the queued part.
RuleOutcome Receipt(const RequestType& request, const RuleContext& context) {
  return {Text(AnswerTo<ReceiptResponse>(request), context), std::nullopt};
}

RuleOutcome ReceiptAndQueued(const RequestType& request, const RuleContext& context, GetMessageResponseType queued) {
  return {Text(AnswerTo<ReceiptResponse>(request), context), std::move(queued)};
}

// --- Dates and identity numbers.

std::chrono::year_month_day ToChrono(const Date& date) {
  return std::chrono::year_month_day{std::chrono::year(date.year),
                                     std::chrono::month(static_cast<unsigned>(date.month)),
                                     std::chrono::day(static_cast<unsigned>(date.day))};
}

Date FromChrono(std::chrono::year_month_day date) {
  return Date{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
              static_cast<int>(static_cast<unsigned>(date.day()))};
}

// Adding years to 29 February gives an invalid day in a non-leap year. It is then moved to the
// month's last day, so 29 February plus one year gives 28 February.
Date YearsLater(const Date& date, int years) {
  std::chrono::year_month_day later = ToChrono(date) + std::chrono::years(years);
  if (!later.ok()) later = later.year() / later.month() / std::chrono::last;  // 29 February
  return FromChrono(later);
}

// Goes through sys_days so that month and year boundaries roll over: 1 January gives 31 December
// of the year before.
Date DayBefore(const Date& date) {
  return FromChrono(std::chrono::year_month_day(std::chrono::sys_days(ToChrono(date)) - std::chrono::days(1)));
}

// Whole years, one less while this year's birthday is still ahead: someone born in June is 29 on a
// May day thirty years later.
int AgeOn(const Date& birth, const Date& day) {
  const int age = day.year - birth.year;
  return (day.month < birth.month || (day.month == birth.month && day.day < birth.day)) ? age - 1 : age;
}

Date BirthDateOf(const CheckPatientRequest3Type& request, const Date& today) {
  if (!request.socialSecurityNumber) {
    // A patient known only by a foreign identity number gets a fixed birth date. With neither
    // number the request is rejected.
    if (request.foreignIdentityNumber) return Date{1970, 1, 1};
    throw RequestError(
        "the patient check names neither social-security-number "
        "nor foreign-identity-number");
  }
  // Non-digits such as the hyphen are dropped before the length decides between the 12- and
  // 10-digit forms.
  std::string digits;
  for (const char c : *request.socialSecurityNumber) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const auto number = [&](std::size_t at, std::size_t length) { return std::stoi(digits.substr(at, length)); };
  Date birth;
  if (digits.size() == 12) {
    birth = Date{number(0, 4), number(4, 2), number(6, 2)};
  } else if (digits.size() == 10) {
    const int shortYear = number(0, 2);
    // A two-digit year goes in the 2000s unless that lies after the current year: with the current
    // year 2030, 25 becomes 2025 and 45 becomes 1945.
    const int century = 2000 + shortYear > today.year ? 1900 : 2000;
    birth = Date{century + shortYear, number(2, 2), number(4, 2)};
  } else {
    throw RequestError("the social-security-number \"" + *request.socialSecurityNumber +
                       "\" has neither 12 nor 10 digits");
  }
  // A day of 63 becomes 3 before the date is checked.
  if (birth.day > 60) birth.day -= 60;  // a coordination number
  if (!IsValidDate(birth)) {
    throw RequestError("the social-security-number \"" + *request.socialSecurityNumber +
                       "\" does not begin with a date");
  }
  return birth;
}

// --- The operations.

template <class Answer, class Request>
RuleOutcome PatientCheck(std::string_view requestText, RuleContext& context) {
  const auto request = ReadMessageText<Request>(requestText);
  const Date birth = BirthDateOf(request, context.today);
  const int age = AgeOn(birth, context.today);
  auto answer = AnswerTo<Answer>(request);
  answer.birthDate = birth;
  // Eligible from age 24. Eligible patients get one ATB entry of 600 at ages 24 to 29 and from 65,
  // and 300 in between. It runs from 1 January this year to 31 December next year. The high-cost
  // period ends the day before the same day next year.
  answer.eligble = age >= 24;
  if (answer.eligble) {
    ATBType& atb = answer.atb.emplace_back();
    atb.amount = Decimal(age <= 29 || age >= 65 ? "600" : "300");
    atb.startDate = Date{context.today.year, 1, 1};
    atb.endDate = Date{context.today.year + 1, 12, 31};
    atb.used = false;
  }
  answer.highCostDetails.amount = Decimal("0.00");
  answer.highCostDetails.startDate = context.today;
  answer.highCostDetails.endDate = DayBefore(YearsLater(context.today, 1));
  answer.highCostDetails.lastTreatmentDate = context.today;
  return {Text(answer, context), std::nullopt};
}

template <class Answer, class Request>
RuleOutcome Validation(std::string_view requestText, RuleContext& context) {
  const auto request = ReadMessageText<Request>(requestText);
  const LineVerdicts verdicts = JudgeLines(request.treatment);
  auto answer = AnswerTo<Answer>(request);
  answer.preAssessmentFlag = verdicts.pricedTotal >= kPreAssessmentLimit;
  answer.claimStatus = verdicts.anyDenied ? ValidateClaimStatusType::D : ValidateClaimStatusType::A;
  answer.claimAmount = AmountText(verdicts.acceptedTotal);
  answer.itemResult = ItemResults<ValidateClaimItemResultType>(
      request.treatment, verdicts, ValidateClaimItemStatusType::N, ValidateClaimItemStatusType::D);
  return {Text(answer, context), std::nullopt};
}

template <class Request, auto Slot>
RuleOutcome Submission(std::string_view requestText, RuleContext& context) {
  const auto request = ReadMessageText<Request>(requestText);
  const LineVerdicts verdicts = JudgeLines(request.treatment);
  GetMessageResponseType queued;
  auto& answer = QueueIn<Slot>(queued, request);
  // A submission keeps the request's claim-id when it has one; otherwise it takes the next counter
  // number.
  answer.claimId = request.claimId ? *request.claimId : Decimal(NextNumber(context));
  answer.claimStatus = verdicts.anyDenied ? ClaimStatusType::D : ClaimStatusType::A;
  answer.claimAmount = AmountText(verdicts.acceptedTotal);
  answer.itemResult =
      ItemResults<ClaimItemResultType>(request.treatment, verdicts, ClaimItemStatusType::A, ClaimItemStatusType::D);
  return ReceiptAndQueued(request, context, std::move(queued));
}

template <class Request, auto Slot>
RuleOutcome PreAssessment(std::string_view requestText, RuleContext& context) {
  const auto request = ReadMessageText<Request>(requestText);
  const LineVerdicts verdicts = JudgeLines(request.treatment);
  GetMessageResponseType queued;
  auto& answer = QueueIn<Slot>(queued, request);
  // A pre-assessment always gets a new number and, unlike a submission, no amount.
  answer.claimId = Decimal(NextNumber(context));
  answer.claimStatus = verdicts.anyDenied ? ClaimStatusType::D : ClaimStatusType::A;
  answer.itemResult = ItemResults<PAClaimItemResultType>(request.treatment, verdicts, PAClaimItemStatusType::A,
                                                         PAClaimItemStatusType::D);
  return ReceiptAndQueued(request, context, std::move(queued));
}

// Always approved, valid from today through the day before the same day next year.
RuleOutcome SpecialCarePreAssessment(std::string_view requestText, RuleContext& context) {
  const auto request = ReadMessageText<PreAssessmentStbRequestV3>(requestText);
  GetMessageResponseType queued;
  auto& answer = QueueIn<&GetMessageResponseType::preAssessmentStbResponseV3>(queued, request);
  answer.paStbId = Decimal(NextNumber(context));
  answer.paStbStatus = PASTBStatusType::A;
  answer.validFrom = context.today;
  answer.validTo = DayBefore(YearsLater(context.today, 1));
  return ReceiptAndQueued(request, context, std::move(queued));
}

RuleOutcome Reversal(std::string_view requestText, RuleContext& context) {
  const auto request = ReadMessageText<ReverseClaimRequestV2>(requestText);
  GetMessageResponseType queued;
  auto& answer = QueueIn<&GetMessageResponseType::reverseClaimResponseV2>(queued, request);
  // Every reversal is approved, with a new correction case number.
  answer.status = ReverseClaimStatusType::A;
  answer.correctionCaseId = Decimal(NextNumber(context));
  return ReceiptAndQueued(request, context, std::move(queued));
}

template <class Request, auto Slot>
RuleOutcome Subscription(std::string_view requestText, RuleContext& context) {
  const auto request = ReadMessageText<Request>(requestText);
  GetMessageResponseType queued;
  auto& answer = QueueIn<Slot>(queued, request);
  answer.contractId = Decimal(NextNumber(context));
  answer.rfrStatus = RfrStatus::A;
  return ReceiptAndQueued(request, context, std::move(queued));
}

RuleOutcome RoundTrip(std::string_view requestText, RuleContext& context) {
  const auto request = ReadMessageText<TestRoundTripRequest>(requestText);
  GetMessageResponseType queued;
  QueueIn<&GetMessageResponseType::testRoundTripResponse>(queued, request);
  return ReceiptAndQueued(request, context, std::move(queued));
}

RuleOutcome Attachment(std::string_view requestText, RuleContext& context) {
  const auto request = ReadMessageText<SendAttachmentRequestV2>(requestText);
  // Only the part with endFlag set gets a queued answer; earlier parts get the receipt alone.
  if (!request.endFlag) return Receipt(request, context);
  GetMessageResponseType queued;
  QueueIn<&GetMessageResponseType::sendAttachmentResponseV2>(queued, request);
  return ReceiptAndQueued(request, context, std::move(queued));
}

template <class Request>
RuleOutcome ReceiptOnly(std::string_view requestText, RuleContext& context) {
  return Receipt(ReadMessageText<Request>(requestText), context);
}

// Answers at once with nothing queued. The table uses it for patient registration and the
// connectivity test.
template <class Answer, class Request>
RuleOutcome Acknowledgement(std::string_view requestText, RuleContext& context) {
  return {Text(AnswerTo<Answer>(ReadMessageText<Request>(requestText)), context), std::nullopt};
}

struct OperationRule {
  std::string_view operation;
  RuleOutcome (*apply)(std::string_view, RuleContext&);
};

using GM = GetMessageResponseType;

// Searched in order by exact operation name. Each name appears once, so the first match is the
// only one. Versions of one operation share a rule template and differ in request type and slot.
constexpr std::array kRules{
    OperationRule{"FK_TV_RegisterPatient", Acknowledgement<RegisterPatientResponse, RegisterPatientRequest>},
    OperationRule{"FK_TV_TestConnectivity", Acknowledgement<TestConnectivityResponse, TestConnectivityRequest>},
    OperationRule{"FK_TV_TestRoundTrip", RoundTrip},
    OperationRule{"FK_TV_SendAttachment_v2", Attachment},
    OperationRule{"FK_TV_CheckPatient_v3", PatientCheck<CheckPatientResponseV3, CheckPatientRequestV3>},
    OperationRule{"FK_TV_PreAssessmentClaim_v3",
                  PreAssessment<PreAssessmentClaimRequestV3, &GM::preAssessmentClaimResponseV3>},
    OperationRule{"FK_TV_PreAssessmentSTB_v3", SpecialCarePreAssessment},
    OperationRule{"FK_TV_StatisticalVisit_v3", ReceiptOnly<StatisticalVisitRequestV3>},
    OperationRule{"FK_TV_SubmitClaim_v3", Submission<SubmitClaimRequestV3, &GM::submitClaimResponseV3>},
    OperationRule{
        "FK_TV_SubscriptionDentalCare_v3",
        Subscription<SubscriptionDentalCareNotificationV3, &GM::subscriptionDentalCareNotificationResponseV3>},
    OperationRule{"FK_TV_ValidateClaim_v3", Validation<ValidateClaimResponseV3, ValidateClaimRequestV3>},
    OperationRule{"FK_TV_ReverseClaim_v2", Reversal},
    OperationRule{
        "FK_TV_SubscriptionDentalCare_v4",
        Subscription<SubscriptionDentalCareNotificationV4, &GM::subscriptionDentalCareNotificationResponseV4>},
    OperationRule{"FK_TV_SubmitClaim_v4", Submission<SubmitClaimRequestV4, &GM::submitClaimResponseV4>},
    OperationRule{"FK_TV_PreAssessmentClaim_v4",
                  PreAssessment<PreAssessmentClaimRequestV4, &GM::preAssessmentClaimResponseV4>},
    OperationRule{"FK_TV_ValidateClaim_v4", Validation<ValidateClaimResponseV4, ValidateClaimRequestV4>},
    OperationRule{"FK_TV_CheckPatient_v4", PatientCheck<CheckPatientResponseV4, CheckPatientRequestV4>},
    OperationRule{"FK_TV_CheckPatient_v5", PatientCheck<CheckPatientResponseV5, CheckPatientRequestV5>},
};

// Calls `visit(xml name, slot)` for every set slot.
template <class Visit>
void ForEachSetSlot(const GetMessageResponseType& answer, Visit&& visit) {
  std::apply(
      [&](const auto&... fields) {
        const auto one = [&](const auto& field) {
          // Only fields whose member has a requestId are considered, decided at compile time, and
          // of those only the ones that are set are visited, in kFieldsOf order.
          if constexpr (requires { (answer.*field.member)->requestId; }) {
            if (answer.*field.member) visit(field.xmlName, (answer.*field.member)->requestId);
          }
        };
        (one(fields), ...);
      },
      kFieldsOf<GetMessageResponseType>);
}

}  // namespace

RuleOutcome ApplyAnswerRules(const TandenOperation& operation, std::string_view requestText, RuleContext& context) {
  for (const OperationRule& rule : kRules) {
    if (rule.operation == operation.name) return rule.apply(requestText, context);
  }
  // A name missing from the table is a logic_error, not a RequestError.
  throw std::logic_error("no answer rule for " + std::string(operation.name));
}

// With several slots set the last in field order wins; with none the id is empty.
std::string QueuedRequestId(const GetMessageResponseType& answer) {
  std::string requestId;
  ForEachSetSlot(answer, [&](std::string_view, const std::string& id) { requestId = id; });
  return requestId;
}

// Same order as QueuedRequestId: the last set slot's XML name, or empty when none is set.
std::string QueuedSlotName(const GetMessageResponseType& answer) {
  std::string name;
  ForEachSetSlot(answer, [&](std::string_view slot, const std::string&) { name = std::string(slot); });
  return name;
}

// A response built by one of the rules here has exactly one slot set.
int QueuedSlotCount(const GetMessageResponseType& answer) {
  int count = 0;
  ForEachSetSlot(answer, [&](std::string_view, const std::string&) { ++count; });
  return count;
}

}  // namespace vardbro::fksim
