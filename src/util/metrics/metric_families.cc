/*
 * Keeps Prometheus counters, gauges and histograms and writes them in the text exposition format.
 * A family checks its name and label names when built, then maps each tuple of label values to a
 * Series subclass of its kind; the typed families find or create that series through FindSeries
 * and record straight into its atomics, so a series that already exists is written under the
 * shared lock only. Render holds the lock shared and lets each series append its own sample lines,
 * formatting numbers with MetricNumberText and values with EscapeLabelValue.
 */
#include "util/metrics/metric_families.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace vardbro {

namespace {

// An enum value outside the three cases falls through to "untyped".
const char* TypeName(MetricFamily::Kind kind) {
  switch (kind) {
    case MetricFamily::Kind::Counter:
      return "counter";
    case MetricFamily::Kind::Gauge:
      return "gauge";
    case MetricFamily::Kind::Histogram:
      return "histogram";
  }
  return "untyped";
}

// HELP texts escape only \ and line feeds.
std::string EscapeHelp(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The first character must be a letter, '_' or ':'; digits count only from the second on, so
// "9lives", "a-b" and the empty name are refused.
bool IsMetricName(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Writes one line "name{labels} value"; with no labels the braces are left out, as in
// "vardbro_uptime_seconds 12.5".
void AppendSample(std::string& out, const std::string& name, const std::string& labels, double value) {
  out += name;
  if (!labels.empty()) {
    out += '{';
    out += labels;
    out += '}';
  }
  out += ' ';
  out += MetricNumberText(value);
  out += '\n';
}

struct CounterSeries final : MetricFamily::Series {
  std::atomic<uint64_t> value{0};
  void Render(const std::string& name, const std::string& labels, std::string& out) const override {
    AppendSample(out, name, labels, static_cast<double>(value.load(std::memory_order_relaxed)));
  }
};

struct GaugeSeries final : MetricFamily::Series {
  std::atomic<double> value{0};
  void Render(const std::string& name, const std::string& labels, std::string& out) const override {
    AppendSample(out, name, labels, value.load(std::memory_order_relaxed));
  }
};

// Lock-free, for the command workers all observe into one series at once.
// The count is the buckets' sum, so a scrape always sees the +Inf bucket
// equal to the count; the sum may lag an observation behind.
struct HistogramSeries final : MetricFamily::Series {
  // One bucket per bound plus one for values above the last bound (+Inf); make_unique
  // value-initialises the atomics, so every bucket starts at zero.
  explicit HistogramSeries(const std::vector<double>& bounds)
      : upperBounds(bounds), buckets(std::make_unique<std::atomic<uint64_t>[]>(bounds.size() + 1)) {}

  // Stops at the first bound not below the value, so a value on a bound counts there: with bounds
  // {0.1, 1}, 0.5 passes 0.1, stops at 1 and lands in bucket 1, while 7 passes both and lands in
  // bucket 2, +Inf.
  void Observe(double value) {
    size_t bucket = 0;
    while (bucket < upperBounds.size() && value > upperBounds[bucket]) ++bucket;
    // Bucket first, sum after: a scrape between the two sees the count already raised and the sum
    // not yet, the lag the type's comment allows.
    buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    sum.fetch_add(value, std::memory_order_relaxed);
  }

  // Adds the per-range buckets the same way Render derives _count.
  uint64_t Count() const {
    uint64_t count = 0;
    for (size_t i = 0; i <= upperBounds.size(); ++i) count += buckets[i].load(std::memory_order_relaxed);
    return count;
  }

  void Render(const std::string& name, const std::string& labels, std::string& out) const override {
    // With labels, le follows them after a comma; without, le stands alone in the braces.
    const std::string prefix = labels.empty() ? std::string() : labels + ",";
    uint64_t cumulative = 0;
    // Buckets are stored per range and summed while rendering, since the format's buckets are
    // cumulative: stored {2, 1, 1} become le 0.1 → 2, le 1 → 3, +Inf → 4.
    for (size_t i = 0; i <= upperBounds.size(); ++i) {
      cumulative += buckets[i].load(std::memory_order_relaxed);
      const std::string bound = i < upperBounds.size() ? MetricNumberText(upperBounds[i]) : "+Inf";
      AppendSample(out, name + "_bucket", prefix + "le=\"" + bound + "\"", static_cast<double>(cumulative));
    }
    AppendSample(out, name + "_sum", labels, sum.load(std::memory_order_relaxed));
    // _count reuses the final cumulative total, the +Inf value just written, so the two agree
    // within one render even while observers keep adding.
    AppendSample(out, name + "_count", labels, static_cast<double>(cumulative));
  }

  // Refers to the family's bounds, so the series hold no copy of their own.
  const std::vector<double>& upperBounds;
  std::unique_ptr<std::atomic<uint64_t>[]> buckets;
  std::atomic<double> sum{0};
};

}  // namespace

// 42 gives "42", 0.25 gives "0.25", 1e20 gives "1e+20"; NaN and infinities are handled first
// because to_chars would write them in lower case.
std::string MetricNumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // The shortest text that reads back as the same number.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

// Unlike HELP text, quotes are escaped too, as an unescaped '"' would end the quoted value early:
// a"b becomes a\"b.
std::string EscapeLabelValue(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Seconds, strictly rising as HistogramFamily requires; 14 bounds give 15 buckets counting +Inf.
std::vector<double> DurationBuckets() { return {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 120}; }

MetricFamily::MetricFamily(Kind kind, std::string name, std::string help, std::vector<std::string> labelNames)
    : kind_(kind), name_(std::move(name)), help_(std::move(help)), labelNames_(std::move(labelNames)) {
  if (!IsMetricName(name_)) throw std::invalid_argument("\"" + name_ + "\" is no metric name");
  for (const std::string& label : labelNames_) {
    // Label names follow the metric name rules without ':'; a leading "__" is reserved, and "le"
    // is refused because histogram series add their own le label.
    if (!IsMetricName(label) || label.find(':') != std::string::npos || label.rfind("__", 0) == 0 || label == "le") {
      throw std::invalid_argument("\"" + label + "\" is no label name of " + name_);
    }
  }
}

// Compares element by element as string_views, so a stored vector and a caller's initializer list
// order alike and the map's find needs no copy.
bool LabelValuesLess::operator()(const LabelValues& a, LabelView b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](std::string_view x, std::string_view y) { return x < y; });
}

bool LabelValuesLess::operator()(LabelView a, const LabelValues& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](std::string_view x, std::string_view y) { return x < y; });
}

// FindSeries, Existing and ReplaceSeries call this first, so {"only one"} on a family of two label
// names throws before any lock is taken.
void MetricFamily::CheckArity(size_t count) const {
  if (count != labelNames_.size()) {
    throw std::invalid_argument(name_ + " takes " + std::to_string(labelNames_.size()) + " label values, not " +
                                std::to_string(count));
  }
}

// The common case finds an existing series under the shared lock; only a miss goes on to the
// exclusive lock.
MetricFamily::Series* MetricFamily::FindSeries(LabelView values, const std::function<std::unique_ptr<Series>()>& make) {
  CheckArity(values.size());
  {
    std::shared_lock lock(mutex_);
    const auto found = series_.find(values);
    if (found != series_.end()) return found->second.get();
  }
  std::unique_lock lock(mutex_);
  // Searched again because another thread may have added the same tuple between dropping the
  // shared lock and taking this one.
  const auto found = series_.find(values);
  if (found != series_.end()) return found->second.get();
  // At 512 series a new tuple is counted in refused_ and gets null, while existing series go on
  // recording.
  if (series_.size() >= kMaxSeries) {
    refused_.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  // Only here are the caller's views copied into owned strings.
  return series_.emplace(LabelValues(values.begin(), values.end()), make()).first->second.get();
}

const MetricFamily::Series* MetricFamily::Existing(LabelView values) const {
  CheckArity(values.size());
  std::shared_lock lock(mutex_);
  const auto found = series_.find(values);
  return found == series_.end() ? nullptr : found->second.get();
}

// No arity check: a tuple of the wrong size matches nothing and nothing is erased.
void MetricFamily::Forget(LabelView values) {
  std::unique_lock lock(mutex_);
  const auto found = series_.find(values);
  if (found != series_.end()) series_.erase(found);
}

// Sizes are checked before the lock, so a bad map throws with the family unchanged; after the swap
// the old series live on in `series` and are dropped with it.
void MetricFamily::ReplaceSeries(SeriesMap series) {
  for (const auto& entry : series) CheckArity(entry.first.size());
  std::unique_lock lock(mutex_);
  series_.swap(series);
}

// HELP and TYPE use const members and need no lock; the series then follow in map order, so
// "Check_Patient" comes before "Get_Version".
void MetricFamily::Render(std::string& out) const {
  out += "# HELP " + name_ + " " + EscapeHelp(help_) + "\n";
  out += "# TYPE " + name_ + " " + TypeName(kind_) + "\n";
  std::shared_lock lock(mutex_);
  for (const auto& [values, series] : series_) {
    std::string labels;
    for (size_t i = 0; i < values.size(); ++i) {
      if (i > 0) labels += ',';
      // values[i] pairs with labelNames_[i]; the arity checks keep both the same length.
      labels += labelNames_[i] + "=\"" + EscapeLabelValue(values[i]) + "\"";
    }
    series->Render(name_, labels, out);
  }
}

CounterFamily::CounterFamily(std::string name, std::string help, std::vector<std::string> labelNames)
    : MetricFamily(Kind::Counter, std::move(name), std::move(help), std::move(labelNames)) {}

void CounterFamily::Add(LabelView values, uint64_t amount) {
  // Each series this family creates comes from this lambda, which the cast relies on; a null
  // series (family full) drops the amount.
  auto* series = static_cast<CounterSeries*>(FindSeries(values, [] { return std::make_unique<CounterSeries>(); }));
  if (series != nullptr) series->value.fetch_add(amount, std::memory_order_relaxed);
}

uint64_t CounterFamily::Value(LabelView values) const {
  const auto* series = static_cast<const CounterSeries*>(Existing(values));
  return series == nullptr ? 0 : series->value.load(std::memory_order_relaxed);
}

GaugeFamily::GaugeFamily(std::string name, std::string help, std::vector<std::string> labelNames)
    : MetricFamily(Kind::Gauge, std::move(name), std::move(help), std::move(labelNames)) {}

void GaugeFamily::Set(LabelView values, double value) {
  auto* series = static_cast<GaugeSeries*>(FindSeries(values, [] { return std::make_unique<GaugeSeries>(); }));
  if (series != nullptr) series->value.store(value, std::memory_order_relaxed);
}

void GaugeFamily::Remove(LabelView values) { Forget(values); }

// Builds the new map outside the lock; entries past kMaxSeries are skipped without counting as
// refused, and a repeated tuple keeps its last value.
void GaugeFamily::Replace(const std::vector<std::pair<LabelValues, double>>& series) {
  SeriesMap replacement;
  for (const auto& [values, value] : series) {
    if (replacement.size() >= kMaxSeries) break;
    auto gauge = std::make_unique<GaugeSeries>();
    gauge->value.store(value, std::memory_order_relaxed);
    replacement[values] = std::move(gauge);
  }
  ReplaceSeries(std::move(replacement));
}

HistogramFamily::HistogramFamily(std::string name, std::string help, std::vector<std::string> labelNames,
                                 std::vector<double> upperBounds)
    : MetricFamily(Kind::Histogram, std::move(name), std::move(help), std::move(labelNames)),
      upperBounds_(std::move(upperBounds)) {
  // `!(a < b)` also refuses equal neighbours and NaN, since every comparison with NaN is false:
  // {1, 0.5} throws.
  for (size_t i = 1; i < upperBounds_.size(); ++i) {
    if (!(upperBounds_[i - 1] < upperBounds_[i])) throw std::invalid_argument(Name() + ": bucket bounds must rise");
  }
}

void HistogramFamily::Observe(LabelView values, double value) {
  auto* series = static_cast<HistogramSeries*>(
      FindSeries(values, [this] { return std::make_unique<HistogramSeries>(upperBounds_); }));
  if (series != nullptr) series->Observe(value);
}

uint64_t HistogramFamily::Count(LabelView values) const {
  const auto* series = static_cast<const HistogramSeries*>(Existing(values));
  return series == nullptr ? 0 : series->Count();
}

}  // namespace vardbro
