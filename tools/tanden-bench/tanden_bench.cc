// Messages per second of writing and reading the two largest everyday TANDEN
// messages: a claim with 100 treatments and a GetMessage answer with 100 item
// results. Writing is object to XML text, reading XML text to object.

#include <benchmark/benchmark.h>

#include <string>

#include "tanden/model/elements.h"
#include "tanden/model/message_reader.h"
#include "tanden/model/message_writer.h"
#include "tanden/port/tanden_hosts.h"

namespace vardbro::tanden {
namespace {

// Both messages carry this many repeated entries: treatments in the claim and item results in the
// answer.
constexpr int kItems = 100;

// Computed once on first call and kept in a function-local static, so the timed loops do not redo
// the host lookup on every iteration.
const std::string& TypesNamespace() {
  static const std::string kName = TandenHosts{}.TypesNamespace();
  return kName;
}

SubmitClaimRequestV4 ClaimWithTreatments() {
  SubmitClaimRequestV4 claim;
  claim.organizationNumber = Decimal("5566778899");
  claim.requestId = "0f8fad5b-d9cb-469f-a165-70867728950e";
  claim.vendorName = "Norvida AB";
  claim.productName = "Norvida Vardbro 2017";
  claim.versionNumber = "5.0.0";
  claim.userId = "197001011234";
  claim.externalId = "104217";
  claim.clinicId = Decimal("12345");
  claim.socialSecurityNumber = "191212121212";
  claim.dentistId = "196802021234";
  claim.date = {2024, 3, 5};
  // Fields vary with i. For example, i=4 gets diagnosis "3014", alternate treatment "404", tooth
  // "15", position "O" and price "490". Every tenth item is marked as a referral.
  for (int i = 1; i <= kItems; ++i) {
    Treatment4& item = claim.treatment.emplace_back();
    item.itemId = std::to_string(i);
    item.diagnosis = "30" + std::to_string(10 + i % 20);
    item.treatment = std::to_string(300 + i);
    if (i % 4 == 0) item.alternateTreatment = std::to_string(400 + i);
    item.tooth = std::to_string(11 + i % 38);
    item.position = i % 2 == 0 ? "O" : "M";
    item.price = Decimal(std::to_string(450 + 10 * i));
    if (i % 10 == 0) item.referral = true;
  }
  claim.atbUsage = ATBUsageType2{Decimal("1"), Decimal("28"), Decimal("2")};
  claim.highCostReset = false;
  return claim;
}

GetMessageResponse AnswerWithItemResults() {
  GetMessageResponse answer;
  answer.requestId = "6b1f6a8e-2c6d-4f0b-9a3e-1d2c3b4a5f60";
  SubmitClaimResponse4Type& claim = answer.submitClaimResponseV4.emplace();
  claim.requestId = "0f8fad5b-d9cb-469f-a165-70867728950e";
  claim.claimId = Decimal("90012345");
  claim.claimStatus = ClaimStatusType::P;
  claim.claimAmount = Decimal("31250.50");
  // Every seventh item (7, 14, …, 98, so 14 of the 100) gets status R and a comment naming the
  // item before it. All the others get A.
  for (int i = 1; i <= kItems; ++i) {
    ClaimItemResultType& result = claim.itemResult.emplace_back();
    result.itemId = std::to_string(i);
    result.status = i % 7 == 0 ? ClaimItemStatusType::R : ClaimItemStatusType::A;
    if (i % 7 == 0)
      result.reimbursementComment = "Åtgärden ersätts inte tillsammans med åtgärd " + std::to_string(i - 1);
  }
  claim.commentary.push_back({"1", "17", "Delvis godkänd"});
  return answer;
}

// Reports throughput two ways: as a messages/s rate counter (iterations divided by run time) and
// as bytes processed, counting each message at the given size.
void CountMessages(benchmark::State& state, std::size_t bytesPerMessage) {
  state.counters["messages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerMessage));
}

template <class Message>
void Write(benchmark::State& state, const Message& message) {
  // The size is measured once, outside the timed loop, and every written message is counted at
  // that size.
  const std::size_t size = WriteMessageText(message, TypesNamespace()).size();
  // DoNotOptimize stops the compiler from discarding the unused result, so each iteration really
  // builds the text.
  for (auto _ : state) benchmark::DoNotOptimize(WriteMessageText(message, TypesNamespace()));
  CountMessages(state, size);
}

template <class Message>
void Read(benchmark::State& state, const Message& message) {
  // The reader's input is produced by the writer, so Read measures parsing of exactly what Write
  // emits, and building it is not timed.
  const std::string text = WriteMessageText(message, TypesNamespace());
  for (auto _ : state) benchmark::DoNotOptimize(ReadMessageText<Message>(text));
  CountMessages(state, text.size());
}

// Each benchmark builds its message once before the timed loop, and Write or Read then reuses it
// by reference.
void WriteClaimWith100Treatments(benchmark::State& state) { Write(state, ClaimWithTreatments()); }
void ReadClaimWith100Treatments(benchmark::State& state) { Read(state, ClaimWithTreatments()); }
void WriteGetMessageAnswerWith100ItemResults(benchmark::State& state) { Write(state, AnswerWithItemResults()); }
void ReadGetMessageAnswerWith100ItemResults(benchmark::State& state) { Read(state, AnswerWithItemResults()); }

BENCHMARK(WriteClaimWith100Treatments);
BENCHMARK(ReadClaimWith100Treatments);
BENCHMARK(WriteGetMessageAnswerWith100ItemResults);
BENCHMARK(ReadGetMessageAnswerWith100ItemResults);

}  // namespace
}  // namespace vardbro::tanden

// Supplies main, which runs the four registered benchmarks.
BENCHMARK_MAIN();
