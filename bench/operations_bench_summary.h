// The console reporter of the side-by-side benchmark, which also keeps every repetition's time
// and prints, once all benchmarks ran, the table of ratios and the scaling table.
//
// Times are real time per operation (the timed loop's total divided by its iterations). Over
// the repetitions of one benchmark the table shows the median and, after "±", half the range
// (max - min) / 2 in percent of the median. Ratios are medians over medians. Allocation columns
// are heap allocations per operation counted by the replaced operator new (first repetition).
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "operations_bench_names.h"

namespace talvo::bench {

// Target of an operation against CGAL's counterpart: our median at most `max_ratio` times
// CGAL's, per store setting; 0 means no target.
struct RatioTarget {
  double stores_off{0};
  double stores_on{0};
};

inline const std::map<std::string, RatioTarget>& ratio_targets() {
  static const std::map<std::string, RatioTarget> targets{
      {"split_tetrahedron", {1.0, 3.0}}, {"split_facet", {1.0, 3.0}},
      {"split_edge", {1.0, 3.0}},        {"swap_facet", {1.0, 3.0}},
      {"locate_nearby", {2.0, 2.0}},     {"build", {2.0, 0.0}}};
  return targets;
}

inline constexpr double MAX_BYTES_PER_TETRAHEDRON = 64;

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) record(run);
    ConsoleReporter::ReportRuns(runs);
  }

  void print_summary(std::ostream& out, const std::vector<std::string>& notes) const {
    out << "\n== Summary: median time per operation, ± half range over the repetitions\n";
    out << line({"operation", "mesh", "stores off", "stores on", "CGAL counterpart", "CGAL",
                 "off/CGAL", "on/CGAL", "allocs/op off, on", "target"})
        << "\n" << separator(10) << "\n";
    for (const Row& row : rows_) {
      if (row.variants.count(STORES_OFF_VARIANT) == 0 && row.variants.count(STORES_ON_VARIANT) == 0) {
        continue;
      }
      const auto counterpart = counterpart_names().find(row.operation);
      out << line({row.operation, row.mesh, time_cell(row, STORES_OFF_VARIANT),
                   time_cell(row, STORES_ON_VARIANT),
                   counterpart == counterpart_names().end() || !row.has(CGAL_VARIANT)
                       ? "-"
                       : counterpart->second,
                   time_cell(row, CGAL_VARIANT), ratio_cell(row, STORES_OFF_VARIANT, CGAL_VARIANT),
                   ratio_cell(row, STORES_ON_VARIANT, CGAL_VARIANT), allocation_cell(row),
                   target_cell(row)})
          << "\n";
    }
    print_scaling(out);
    for (const std::string& note : notes) out << "note: " << note << "\n";
  }

 private:
  struct Samples {
    std::vector<double> nanoseconds;
    std::map<std::string, double> first_counters;
    std::string error;
  };

  struct Row {
    std::string operation;
    std::string mesh;
    std::map<std::string, Samples> variants;

    bool has(const std::string& variant) const {
      const auto found = variants.find(variant);
      return found != variants.end() && !found->second.nanoseconds.empty();
    }
    double median(const std::string& variant) const {
      std::vector<double> values = variants.at(variant).nanoseconds;
      std::sort(values.begin(), values.end());
      const std::size_t n = values.size();
      return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
    double half_range_percent(const std::string& variant) const {
      const std::vector<double>& values = variants.at(variant).nanoseconds;
      const auto [low, high] = std::minmax_element(values.begin(), values.end());
      return 50.0 * (*high - *low) / median(variant);
    }
    double counter(const std::string& variant, const std::string& name) const {
      const auto found = variants.find(variant);
      if (found == variants.end()) return -1;
      const auto value = found->second.first_counters.find(name);
      return value == found->second.first_counters.end() ? -1 : value->second;
    }
  };

  void record(const Run& run) {
    if (run.run_type != Run::RT_Iteration) return;
    const std::string& name = run.run_name.function_name;
    const std::size_t first = name.find('/');
    const std::size_t last = name.rfind('/');
    if (first == std::string::npos || first == last) return;
    const std::string operation = name.substr(0, first);
    const std::string mesh = name.substr(first + 1, last - first - 1);
    const std::string variant = name.substr(last + 1);
    auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) {
      return r.operation == operation && r.mesh == mesh;
    });
    if (row == rows_.end()) {
      rows_.push_back({operation, mesh, {}});
      row = rows_.end() - 1;
    }
    Samples& samples = row->variants[variant];
    if (run.error_occurred) {
      samples.error = run.error_message;
      return;
    }
    if (samples.nanoseconds.empty()) {
      for (const auto& [counter_name, counter] : run.counters) {
        samples.first_counters[counter_name] = counter.value;
      }
    }
    samples.nanoseconds.push_back(run.real_accumulated_time * 1e9 /
                                  static_cast<double>(run.iterations));
  }

  static std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
  }

  static std::string time_text(double ns) {
    if (ns >= 1e6) return format("%.1f ms", ns / 1e6);
    if (ns >= 1e4) return format("%.1f us", ns / 1e3);
    return format("%.0f ns", ns);
  }

  static std::string time_cell(const Row& row, const std::string& variant) {
    if (!row.has(variant)) {
      const auto found = row.variants.find(variant);
      return found != row.variants.end() && !found->second.error.empty() ? "error" : "-";
    }
    return time_text(row.median(variant)) + format(" ±%.0f%%", row.half_range_percent(variant));
  }

  static double ratio(const Row& row, const std::string& ours, const std::string& reference) {
    if (!row.has(ours) || !row.has(reference)) return -1;
    return row.median(ours) / row.median(reference);
  }

  static std::string ratio_cell(const Row& row, const std::string& ours,
                                const std::string& reference) {
    const double r = ratio(row, ours, reference);
    return r < 0 ? "-" : format("%.2f", r);
  }

  static std::string allocation_cell(const Row& row) {
    const double off = row.counter(STORES_OFF_VARIANT, "allocs_per_op");
    const double on = row.counter(STORES_ON_VARIANT, "allocs_per_op");
    const auto text = [](double v) { return v < 0 ? std::string{"-"} : format("%.2g", v); };
    return text(off) + ", " + text(on);
  }

  static std::string target_cell(const Row& row) {
    std::string cell;
    const auto append = [&cell](const std::string& part) {
      cell += cell.empty() ? part : "; " + part;
    };
    const auto found = ratio_targets().find(row.operation);
    if (found != ratio_targets().end()) {
      const auto judge = [&](const char* label, const std::string& variant, double limit) {
        if (limit <= 0) return;
        const double r = ratio(row, variant, CGAL_VARIANT);
        if (r < 0) return;
        append(std::string{label} + (r <= limit ? " met" : " MISSED") +
               format(" (<= %.0fx)", limit));
      };
      judge("off", STORES_OFF_VARIANT, found->second.stores_off);
      judge("on", STORES_ON_VARIANT, found->second.stores_on);
    }
    if (row.operation == "build") {
      const double bytes = row.counter(STORES_OFF_VARIANT, "bytes_per_tetrahedron");
      if (bytes >= 0) {
        append(format("%.0f B/tet without stores ", bytes) +
               (bytes <= MAX_BYTES_PER_TETRAHEDRON ? "met (<= 64)" : "MISSED (<= 64)"));
      }
    }
    const bool predicate = row.operation.rfind("is_", 0) == 0 || row.operation.rfind("does_", 0) == 0;
    if (predicate) {
      for (const char* variant : {STORES_OFF_VARIANT, STORES_ON_VARIANT}) {
        const double share = row.counter(variant, "allocating_calls");
        if (share < 0) continue;
        append(std::string{variant == STORES_OFF_VARIANT ? "off " : "on "} +
               (share == 0 ? "allocation-free" : format("%.1f%% of calls allocate", 100 * share)));
      }
    }
    return cell.empty() ? "-" : cell;
  }

  void print_scaling(std::ostream& out) const {
    out << "\n== Scaling of split_tetrahedron (a full pass over the mesh), ratio to a plain "
           "index-array 1-to-4 split of the same tetrahedra\n";
    out << line({"mesh", "index arrays", "stores off", "stores on", "CGAL", "off/arrays",
                 "on/arrays", "CGAL/arrays"})
        << "\n" << separator(8) << "\n";
    for (const Row& row : rows_) {
      if (row.operation != "split_tetrahedron" || !row.has(BASELINE_VARIANT)) continue;
      out << line({row.mesh, time_cell(row, BASELINE_VARIANT), time_cell(row, STORES_OFF_VARIANT),
                   time_cell(row, STORES_ON_VARIANT), time_cell(row, CGAL_VARIANT),
                   ratio_cell(row, STORES_OFF_VARIANT, BASELINE_VARIANT),
                   ratio_cell(row, STORES_ON_VARIANT, BASELINE_VARIANT),
                   ratio_cell(row, CGAL_VARIANT, BASELINE_VARIANT)})
          << "\n";
    }
  }

  // A Markdown table line, so the summary pastes into a README as it is.
  static std::string line(const std::vector<std::string>& cells) {
    std::string text = "|";
    for (const std::string& cell : cells) text += " " + cell + " |";
    return text;
  }

  static std::string separator(std::size_t nb_columns) {
    std::string text = "|";
    for (std::size_t i = 0; i < nb_columns; ++i) text += "---|";
    return text;
  }

  std::vector<Row> rows_;
};

}  // namespace talvo::bench
