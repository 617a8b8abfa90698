#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

// Counters, gauges and histograms in the Prometheus data model: a family has
// a name, a help text and fixed label names; each distinct set of label
// values is a series of its own. Every member may be called from any thread.
//
// Label values must come from a small fixed set (command names, operations,
// outcomes, organisation slots): each new value is a series kept for the
// life of the process. A family refuses values beyond kMaxSeries, so a fault
// that labels by an unbounded value costs a report line, not the memory.
namespace vardbro {

using LabelValues = std::vector<std::string>;
// Label values as a caller gives them: {"Check_Patient", "ok"}. Recording
// looks a series up without copying them; only a new series copies.
using LabelView = std::initializer_list<std::string_view>;

// Orders stored label values and looked-up ones alike. The standard library
// looks for the name is_transparent to allow a lookup by LabelView.
struct LabelValuesLess {
  using is_transparent = void;  // NOLINT(readability-identifier-naming)
  bool operator()(const LabelValues& a, const LabelValues& b) const { return a < b; }
  bool operator()(const LabelValues& a, LabelView b) const;
  bool operator()(LabelView a, const LabelValues& b) const;
};

class MetricFamily {
 public:
  static constexpr size_t kMaxSeries = 512;

  enum class Kind { Counter, Gauge, Histogram };

  MetricFamily(Kind kind, std::string name, std::string help, std::vector<std::string> labelNames);
  virtual ~MetricFamily() = default;
  MetricFamily(const MetricFamily&) = delete;
  MetricFamily& operator=(const MetricFamily&) = delete;

  const std::string& Name() const { return name_; }
  // Appends the family in the text exposition format: HELP, TYPE, then each
  // series in the order of its label values.
  void Render(std::string& out) const;
  // Series refused because the family was full.
  uint64_t SeriesRefused() const { return refused_.load(std::memory_order_relaxed); }

  // One series: its samples in the text format.
  struct Series {
    virtual ~Series() = default;
    virtual void Render(const std::string& name, const std::string& labels, std::string& out) const = 0;
  };
  using SeriesMap = std::map<LabelValues, std::unique_ptr<Series>, LabelValuesLess>;

 protected:
  // The series of these label values, made by `make` when new; null when the
  // family is full. Throws std::invalid_argument for the wrong number of values.
  Series* FindSeries(LabelView values, const std::function<std::unique_ptr<Series>()>& make);
  // The series of these label values; null when there is none.
  const Series* Existing(LabelView values) const;
  void Forget(LabelView values);
  // Every series at once, so a render never sees the family half replaced.
  void ReplaceSeries(SeriesMap series);

 private:
  void CheckArity(size_t count) const;

  const Kind kind_;
  const std::string name_;
  const std::string help_;
  const std::vector<std::string> labelNames_;
  // Shared while recording into series that exist, exclusive to add one.
  mutable std::shared_mutex mutex_;
  SeriesMap series_;
  std::atomic<uint64_t> refused_{0};
};

// Counts up from zero; never goes down while the process runs.
class CounterFamily final : public MetricFamily {
 public:
  CounterFamily(std::string name, std::string help, std::vector<std::string> labelNames);
  void Add(LabelView values, uint64_t amount = 1);
  // 0 for a series never counted.
  uint64_t Value(LabelView values) const;
};

// A value that goes up and down. Scrape-time gauges are replaced whole
// (Replace), so a series that is gone (an organisation slot emptied) leaves
// the output.
class GaugeFamily final : public MetricFamily {
 public:
  GaugeFamily(std::string name, std::string help, std::vector<std::string> labelNames);
  void Set(LabelView values, double value);
  void Remove(LabelView values);
  void Replace(const std::vector<std::pair<LabelValues, double>>& series);
};

// Observations counted into buckets of upper bounds (seconds, for example),
// with their sum and count.
class HistogramFamily final : public MetricFamily {
 public:
  HistogramFamily(std::string name, std::string help, std::vector<std::string> labelNames,
                  std::vector<double> upperBounds);
  void Observe(LabelView values, double value);
  // How many observations the series has; 0 for one never observed.
  uint64_t Count(LabelView values) const;

 private:
  const std::vector<double> upperBounds_;
};

// Bucket bounds for durations from 5 ms to 2 minutes: commands and FK's
// answers take from milliseconds (a version query) to a minute (a slow FK).
std::vector<double> DurationBuckets();

// Prometheus's number text: integers without a fraction, "+Inf", "NaN".
std::string MetricNumberText(double value);
// A label value with \, " and line feeds escaped.
std::string EscapeLabelValue(std::string_view value);

}  // namespace vardbro
