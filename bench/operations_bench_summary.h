// The console reporter of the side-by-side benchmark, which also keeps every repetition's time
// and prints, once all benchmarks ran, Markdown tables that paste into bench/README.md as they
// are: operations with a CGAL counterpart (ratios and target verdicts), operations without one,
// checks, each operation in input against Morton order, and the scaling of the 1-to-4 split. The
// first three show the input-order meshes; the order tables pair each with its Morton twin.
//
// Times are real time per operation (the timed loop's total divided by its iterations; our
// warm passes include the modifier's clean() at their end, our cold ones get the warm pass's
// clean per operation added, so that every figure of ours carries its deferred work). Over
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
      {"split_tetrahedron", {1.0, 2.0}},  {"split_facet", {1.0, 2.0}},
      {"split_edge", {1.0, 2.0}},         {"swap_facet", {1.0, 2.0}},
      {"swap_edge_ring3", {1.0, 2.0}},    {"checked_swap_facet", {1.0, 2.0}},
      {"checked_swap_edge_ring3", {1.0, 2.0}}, {"locate_nearby", {2.0, 2.0}},
      {"build", {2.0, 1.5}}};
  return targets;
}

inline constexpr double MAX_BYTES_PER_TETRAHEDRON = 48;
inline constexpr double MAX_BYTES_PER_TETRAHEDRON_WITH_STORES = 120;

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Called by the library as results arrive; the base class still prints the usual console lines
  // after each run has been stored.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) record(run);
    ConsoleReporter::ReportRuns(runs);
  }

  void print_summary(std::ostream& out, const std::vector<std::string>& notes) const {
    out << "\n== Summary: median time per operation, ± half range over the repetitions\n";
    print_side_by_side(out);
    print_counterparts(out);
    print_without_counterpart(out);
    print_checks(out);
    print_orders(out);
    print_scaling(out);
    print_clean(out);
    for (const std::string& note : notes) out << "note: " << note << "\n";
  }

 private:
  // Results of one variant across its repetitions. Times and an error can both be present when
  // only some repetitions failed; the table then shows the times of those that succeeded.
  struct Samples {
    std::vector<double> nanoseconds;
    std::map<std::string, double> first_counters;
    std::string error;
  };

  // One operation on one mesh, with its variants keyed by the last part of the benchmark name. A
  // key may exist with no times when its runs failed, so presence in the map is weaker than has().
  struct Row {
    std::string operation;
    std::string mesh;
    std::map<std::string, Samples> variants;

    bool has(const std::string& variant) const {
      const auto found = variants.find(variant);
      return found != variants.end() && !found->second.nanoseconds.empty();
    }
    // Requires has(variant): at() throws on an unknown variant, and an empty list has no middle
    // element. Sorting works on a copy, so the stored order stays that of the repetitions. The
    // times 4, 1, 3, 2 sort to 1, 2, 3, 4 and give (2 + 3) / 2 = 2.5.
    double median(const std::string& variant) const {
      std::vector<double> values = variants.at(variant).nanoseconds;
      std::sort(values.begin(), values.end());
      const std::size_t n = values.size();
      return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
    // The factor 50 combines the half with the conversion to percent. Times of 90, 100 and 120
    // give 50 * 30 / 100 = 15; a single repetition gives 0. Like median(), it needs at least one
    // time.
    double half_range_percent(const std::string& variant) const {
      const std::vector<double>& values = variants.at(variant).nanoseconds;
      const auto [low, high] = std::minmax_element(values.begin(), values.end());
      return 50.0 * (*high - *low) / median(variant);
    }
    // Returns -1 when either the variant or the counter is absent. Callers take any negative value
    // as missing, so this works only for counters that are never negative.
    double counter(const std::string& variant, const std::string& name) const {
      const auto found = variants.find(variant);
      if (found == variants.end()) return -1;
      const auto value = found->second.first_counters.find(name);
      return value == found->second.first_counters.end() ? -1 : value->second;
    }
  };

  void record(const Run& run) {
    // With repetitions the library also reports aggregates such as the mean; storing them would
    // mix them in with the measured times.
    if (run.run_type != Run::RT_Iteration) return;
    const std::string& name = run.run_name.function_name;
    // Names read operation/mesh/variant, cut at the first and the last slash, so a mesh name may
    // itself contain slashes. Names with fewer than two slashes are left out of the summary.
    const std::size_t first = name.find('/');
    const std::size_t last = name.rfind('/');
    if (first == std::string::npos || first == last) return;
    const std::string operation = name.substr(0, first);
    // In "swap_edge/ball/x" the slashes are at 9 and 14, so the mesh takes 14 - 9 - 1 = 4
    // characters from position 10.
    const std::string mesh = name.substr(first + 1, last - first - 1);
    const std::string variant = name.substr(last + 1);
    // A linear search over a vector keeps rows in the order they first ran, which is also their
    // order in the tables.
    auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) {
      return r.operation == operation && r.mesh == mesh;
    });
    if (row == rows_.end()) {
      rows_.push_back({operation, mesh, {}});
      // push_back may reallocate and invalidates the old end iterator, so the position is taken
      // afresh.
      row = rows_.end() - 1;
    }
    // The entry is created before the error test, so a variant that failed still counts in
    // has_ours() and has_counterpart() and its row is still printed.
    Samples& samples = row->variants[variant];
    if (run.error_occurred) {
      samples.error = run.error_message;
      return;
    }
    // Tests for stored times rather than a repetition number: if the first repetition failed, the
    // counters come from the first one that succeeded.
    if (samples.nanoseconds.empty()) {
      for (const auto& [counter_name, counter] : run.counters) {
        samples.first_counters[counter_name] = counter.value;
      }
    }
    // The accumulated time is in seconds over all iterations: 0.002 s over 1000 iterations gives
    // 2000 ns.
    samples.nanoseconds.push_back(run.real_accumulated_time * 1e9 /
                                  static_cast<double>(run.iterations));
  }

  // The pattern must contain exactly one floating-point conversion. Text beyond 63 characters is
  // cut off by snprintf, not written past the buffer.
  static std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
  }

  // Switches unit at 10 us, not at 1 us, so short times stay in whole nanoseconds: 9500 gives
  // "9500 ns", 12340 gives "12.3 us" and 2500000 gives "2.5 ms".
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
    return time_text(figure(row, variant)) + format(" ±%.0f%%", row.half_range_percent(variant));
  }

  // The share of our figure spent in the amortised clean(), "-" for a pass without one.
  static std::string clean_cell(const Row& row) {
    const auto text = [&](const std::string& variant) {
      const double clean = row.counter(variant, "clean_ns_per_op");
      if (clean < 0 || !row.has(variant)) return std::string{"-"};
      return format("%.0f%%", 100 * clean / row.median(variant));
    };
    return text(STORES_OFF_VARIANT) + ", " + text(STORES_ON_VARIANT);
  }

  // The warm variant whose clean() share a cold variant of ours gets added; empty for CGAL's and
  // for warm variants.
  static std::string warm_of(const std::string& variant) {
    if (variant == STORES_OFF_COLD_VARIANT) return STORES_OFF_VARIANT;
    if (variant == STORES_ON_COLD_VARIANT) return STORES_ON_VARIANT;
    return "";
  }

  // The median, with the clean share of the warm pass for a cold variant of ours.
  static double figure(const Row& row, const std::string& variant) {
    const std::string warm = warm_of(variant);
    const double clean = warm.empty() ? 0 : row.counter(warm, "clean_ns_per_op");
    return row.median(variant) + std::max(clean, 0.0);
  }

  static double ratio(const Row& row, const std::string& ours, const std::string& reference) {
    if (!row.has(ours) || !row.has(reference)) return -1;
    return figure(row, ours) / figure(row, reference);
  }

  static std::string ratio_cell(const Row& row, const std::string& ours,
                                const std::string& reference) {
    const double r = ratio(row, ours, reference);
    return r < 0 ? "-" : format("%.2f", r);
  }

  // Two significant digits keep small averages visible: 0.0123 prints as "0.012", where fixed
  // decimals could round it to zero. Large counts switch to exponent form, 150 becoming "1.5e+02".
  static std::string allocation_cell(const Row& row) {
    const double off = row.counter(STORES_OFF_VARIANT, "allocs_per_op");
    const double on = row.counter(STORES_ON_VARIANT, "allocs_per_op");
    const auto text = [](double v) { return v < 0 ? std::string{"-"} : format("%.2g", v); };
    return text(off) + ", " + text(on);
  }

  static std::string target_cell(const Row& row, bool cold = false) {
    std::string cell;
    const auto append = [&cell](const std::string& part) {
      cell += cell.empty() ? part : "; " + part;
    };
    const auto found = ratio_targets().find(row.operation);
    if (found != ratio_targets().end()) {
      const auto judge = [&](const char* label, const std::string& variant, double limit) {
        if (limit <= 0) return;
        const double r = ratio(row, variant, cold ? CGAL_COLD_VARIANT : CGAL_VARIANT);
        if (r < 0) return;
        append(std::string{label} + (r <= limit ? " met" : " MISSED") +
               format(" (<= %.1fx)", limit));
      };
      judge("off", cold ? STORES_OFF_COLD_VARIANT : STORES_OFF_VARIANT, found->second.stores_off);
      judge("on", cold ? STORES_ON_COLD_VARIANT : STORES_ON_VARIANT, found->second.stores_on);
    }
    if (row.operation == "build") {
      const auto judge_bytes = [&](const std::string& variant, const char* label, double limit) {
        const double bytes = row.counter(variant, "bytes_per_tetrahedron");
        if (bytes < 0) return;
        append(format("%.0f B/tet ", bytes) + label + (bytes <= limit ? " met" : " MISSED") +
               format(" (<= %.0f)", limit));
      };
      judge_bytes(STORES_OFF_VARIANT, "without stores", MAX_BYTES_PER_TETRAHEDRON);
      judge_bytes(STORES_ON_VARIANT, "with both stores", MAX_BYTES_PER_TETRAHEDRON_WITH_STORES);
    }
    if (is_check(row.operation)) {
      for (const char* variant : {STORES_OFF_VARIANT, STORES_ON_VARIANT}) {
        const double share = row.counter(variant, "allocating_calls");
        if (share < 0) continue;
        append(std::string{variant == STORES_OFF_VARIANT ? "off " : "on "} +
               (share == 0 ? "allocation-free" : format("%.1f%% of calls allocate", 100 * share)));
      }
    }
    return cell.empty() ? "-" : cell;
  }

  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. A new check has to follow this naming to land in the check tables.
  static bool is_check(const std::string& operation) {
    return operation.rfind("is_", 0) == 0 || operation.rfind("does_", 0) == 0;
  }

  // Needs both a listed counterpart name and a CGAL entry in this row. If the CGAL variant was not
  // run, the row moves to the table without counterparts instead of showing empty ratio columns.
  bool has_counterpart(const Row& row) const {
    return counterpart_names().count(row.operation) != 0 && row.variants.count(CGAL_VARIANT) != 0;
  }

  static bool has_ours(const Row& row) {
    return row.variants.count(STORES_OFF_VARIANT) != 0 || row.variants.count(STORES_ON_VARIANT) != 0;
  }

  // The pointer refers into rows_ and stays valid only until record() appends another row.
  // Printing adds none, so the print methods can hold it.
  const Row* find_row(const std::string& operation, const std::string& mesh) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) {
      return r.operation == operation && r.mesh == mesh;
    });
    return found == rows_.end() ? nullptr : &*found;
  }

  void print_counterparts(std::ostream& out) const {
    std::vector<std::string> body;
    for (const Row& row : rows_) {
      if (is_morton_mesh(row.mesh) || !has_ours(row) || !has_counterpart(row)) continue;
      body.push_back(line({row.operation, row.mesh, time_cell(row, STORES_OFF_VARIANT),
                           time_cell(row, STORES_ON_VARIANT), counterpart_names().at(row.operation),
                           time_cell(row, CGAL_VARIANT),
                           ratio_cell(row, STORES_OFF_VARIANT, CGAL_VARIANT),
                           ratio_cell(row, STORES_ON_VARIANT, CGAL_VARIANT), clean_cell(row),
                           target_cell(row)}));
    }
    print_table(out, "Operations with a CGAL counterpart",
                {"operation", "mesh", "ours, stores off", "ours, stores on", "CGAL counterpart",
                 "CGAL", "off/CGAL", "on/CGAL", "clean share off, on", "target"},
                body);
  }

  // The one table of the run: every operation with a counterpart on every mesh, both storage
  // orders, warm and cold, with its verdicts. scripts/bench.sh prints it, and bench/README.md's
  // report is regenerated from it.
  void print_side_by_side(std::ostream& out) const {
    std::vector<std::string> body;
    for (const Row& row : rows_) {
      if (!has_ours(row) || !has_counterpart(row)) continue;
      for (const bool cold : {false, true}) {
        const std::string off = cold ? STORES_OFF_COLD_VARIANT : STORES_OFF_VARIANT;
        const std::string on = cold ? STORES_ON_COLD_VARIANT : STORES_ON_VARIANT;
        const std::string cgal = cold ? CGAL_COLD_VARIANT : CGAL_VARIANT;
        if (!row.has(off) && !row.has(on)) continue;
        body.push_back(line({row.operation, row.mesh, cold ? "cold" : "warm", time_cell(row, off),
                             time_cell(row, on), time_cell(row, cgal),
                             ratio_cell(row, off, cgal), ratio_cell(row, on, cgal),
                             target_cell(row, cold)}));
      }
    }
    print_table(out, "Side by side",
                {"operation", "mesh", "caches", "ours, stores off", "ours, stores on", "CGAL",
                 "off/CGAL", "on/CGAL", "target"},
                body,
                "Ours with the amortised clean() included; cold: every cache evicted before each "
                "of the first 256 operations.");
  }

  void print_without_counterpart(std::ostream& out) const {
    std::vector<std::string> body;
    for (const Row& row : rows_) {
      if (is_morton_mesh(row.mesh) || !has_ours(row) || has_counterpart(row) ||
          is_check(row.operation)) {
        continue;
      }
      body.push_back(line({row.operation, row.mesh, time_cell(row, STORES_OFF_VARIANT),
                           time_cell(row, STORES_ON_VARIANT), clean_cell(row),
                           allocation_cell(row)}));
    }
    print_table(out, "Operations without a counterpart",
                {"operation", "mesh", "stores off", "stores on", "clean share off, on",
                 "allocations/op off, on"},
                body);
  }

  // One line per check, the input-order meshes side by side.
  void print_checks(std::ostream& out) const {
    // Meshes and checks are kept in order of first appearance. The header and every line below
    // walk the same mesh list, which keeps columns aligned: two meshes give 1 + 2 * 2 + 1 = 6
    // columns.
    std::vector<std::string> meshes;
    std::vector<std::string> checks;
    for (const Row& row : rows_) {
      if (!is_check(row.operation) || is_morton_mesh(row.mesh)) continue;
      if (std::find(meshes.begin(), meshes.end(), row.mesh) == meshes.end()) {
        meshes.push_back(row.mesh);
      }
      if (std::find(checks.begin(), checks.end(), row.operation) == checks.end()) {
        checks.push_back(row.operation);
      }
    }
    std::vector<std::string> header{"check"};
    std::string meshes_text;
    for (const std::string& mesh : meshes) {
      header.push_back(mesh + " off");
      header.push_back(mesh + " on");
      meshes_text += (meshes_text.empty() ? "" : ", ") + mesh;
    }
    header.push_back("calls that allocate (" + meshes_text + "; stores off, on)");
    std::vector<std::string> body;
    for (const std::string& check : checks) {
      std::vector<std::string> cells{check};
      std::string shares;
      for (const std::string& mesh : meshes) {
        // Null when this check did not run on this mesh, for instance under a name filter; dashes
        // then fill its cells so that later columns don't shift.
        const Row* row = find_row(check, mesh);
        cells.push_back(row == nullptr ? "-" : time_cell(*row, STORES_OFF_VARIANT));
        cells.push_back(row == nullptr ? "-" : time_cell(*row, STORES_ON_VARIANT));
        shares += (shares.empty() ? "" : "; ") +
                  (row == nullptr ? std::string{"-"} : allocating_share_cell(*row));
      }
      cells.push_back(shares);
      body.push_back(line(cells));
    }
    print_table(out, "Checks", header, body);
  }

  // Each input-order row next to its Morton twin: times, ratios to CGAL in each order, and the
  // speed-up Morton order brings (input time over Morton time, above 1 when Morton is faster).
  void print_orders(std::ostream& out) const {
    std::vector<std::string> operations;
    std::vector<std::string> checks;
    for (const Row& row : rows_) {
      // Null for a Morton row itself, so each pair is listed once, from its input-order side.
      const Row* morton = morton_twin(row);
      if (morton == nullptr) continue;
      const std::string off = time_cell(row, STORES_OFF_VARIANT);
      const std::string morton_off = time_cell(*morton, STORES_OFF_VARIANT);
      const std::string on = time_cell(row, STORES_ON_VARIANT);
      const std::string morton_on = time_cell(*morton, STORES_ON_VARIANT);
      const std::string speedups = speedup_cell(row, *morton, STORES_OFF_VARIANT) + ", " +
                                   speedup_cell(row, *morton, STORES_ON_VARIANT);
      // Checks go to a separate table of 7 columns, without the CGAL times and ratios that bring
      // the operations table to 11.
      if (is_check(row.operation)) {
        checks.push_back(line({row.operation, row.mesh, off, morton_off, on, morton_on, speedups}));
        continue;
      }
      operations.push_back(line(
          {row.operation, row.mesh, off, morton_off, on, morton_on, time_cell(row, CGAL_VARIANT),
           time_cell(*morton, CGAL_VARIANT),
           ratio_cell(row, STORES_OFF_VARIANT, CGAL_VARIANT) + ", " +
               ratio_cell(*morton, STORES_OFF_VARIANT, CGAL_VARIANT),
           ratio_cell(row, STORES_ON_VARIANT, CGAL_VARIANT) + ", " +
               ratio_cell(*morton, STORES_ON_VARIANT, CGAL_VARIANT),
           speedups + ", " + speedup_cell(row, *morton, CGAL_VARIANT)}));
    }
    print_table(out, "Input order against Morton order: operations",
                {"operation", "mesh", "off, input", "off, Morton", "on, input", "on, Morton",
                 "CGAL, input", "CGAL, Morton", "off/CGAL input, Morton", "on/CGAL input, Morton",
                 "input/Morton off, on, CGAL"},
                operations);
    print_table(out, "Input order against Morton order: checks",
                {"check", "mesh", "off, input", "off, Morton", "on, input", "on, Morton",
                 "input/Morton off, on"},
                checks);
  }

  // A "## title" section (as in bench/README.md), an optional caption, then the table; nothing
  // when no row ran.
  static void print_table(std::ostream& out, const std::string& title,
                          const std::vector<std::string>& header,
                          const std::vector<std::string>& body, const std::string& caption = "") {
    // Each body line must already be formatted by line() with as many cells as the header, since
    // the separator is sized from the header alone.
    if (body.empty()) return;
    out << "\n## " << title << "\n\n";
    if (!caption.empty()) out << caption << "\n\n";
    out << line(header) << "\n" << separator(header.size()) << "\n";
    for (const std::string& text : body) out << text << "\n";
  }

  // The Morton-order row of an input-order row with our variants, if it ran.
  const Row* morton_twin(const Row& row) const {
    if (is_morton_mesh(row.mesh) || !has_ours(row)) return nullptr;
    return find_row(row.operation, morton_mesh(row.mesh));
  }

  // Compares one variant across two rows, whereas ratio() compares two variants within one row.
  // Medians of 300 ns and 200 ns give "1.50".
  static std::string speedup_cell(const Row& input, const Row& morton, const std::string& variant) {
    if (!input.has(variant) || !morton.has(variant)) return "-";
    return format("%.2f", input.median(variant) / morton.median(variant));
  }

  static std::string allocating_share_cell(const Row& row) {
    const auto text = [&](const std::string& variant) {
      const double share = row.counter(variant, "allocating_calls");
      if (share < 0) return std::string{"-"};
      // An exact zero prints as "0", which sets it apart from a small share that rounds down:
      // 0.0004 prints as "0.0%", and 0.025 as "2.5%".
      return share == 0 ? std::string{"0"} : format("%.1f%%", 100 * share);
    };
    return text(STORES_OFF_VARIANT) + ", " + text(STORES_ON_VARIANT);
  }

  void print_scaling(std::ostream& out) const {
    std::vector<std::string> body;
    for (const Row& row : rows_) {
      // The baseline variant is the denominator of all three ratios, so rows without its times are
      // skipped. Morton meshes are not filtered out here, unlike in the tables above.
      if (row.operation != "split_tetrahedron" || !row.has(BASELINE_VARIANT)) continue;
      body.push_back(line({row.mesh, time_cell(row, BASELINE_VARIANT),
                           time_cell(row, STORES_OFF_VARIANT), time_cell(row, STORES_ON_VARIANT),
                           time_cell(row, CGAL_VARIANT),
                           ratio_cell(row, STORES_OFF_VARIANT, BASELINE_VARIANT),
                           ratio_cell(row, STORES_ON_VARIANT, BASELINE_VARIANT),
                           ratio_cell(row, CGAL_VARIANT, BASELINE_VARIANT)}));
    }
    print_table(out, "Scaling",
                {"mesh", "index arrays", "stores off", "stores on", "CGAL", "off/arrays",
                 "on/arrays", "CGAL/arrays"},
                body,
                "split_tetrahedron over a full pass of the mesh, against a plain index-array "
                "1-to-4 split of the same tetrahedra.");
  }

  // The clean at the end of the passes that grow the mesh most and least, per tetrahedron it
  // found, on every mesh: a linear clean gives about the same figure at every size.
  void print_clean(std::ostream& out) const {
    std::vector<std::string> body;
    for (const Row& row : rows_) {
      if (row.operation != "split_tetrahedron" && row.operation != "swap_facet" &&
          row.operation != "move_point") {
        continue;
      }
      const auto cell = [&](const std::string& variant) {
        const double ns = row.counter(variant, "clean_ns_per_tetrahedron");
        return ns < 0 ? std::string{"-"} : format("%.1f ns", ns);
      };
      body.push_back(line({row.operation, row.mesh, cell(STORES_OFF_VARIANT),
                           cell(STORES_ON_VARIANT)}));
    }
    print_table(out, "Clean per tetrahedron",
                {"pass", "mesh", "stores off", "stores on"}, body,
                "The modifier's clean() at the end of a pass, divided by the tetrahedra it found "
                "(replaced ones included); first repetition.");
  }

  // A Markdown table line, so the summary pastes into a README as it is.
  static std::string line(const std::vector<std::string>& cells) {
    // Cells are not escaped, so a "|" inside one would split it into two columns.
    std::string text = "|";
    for (const std::string& cell : cells) text += " " + cell + " |";
    return text;
  }

  static std::string separator(std::size_t nb_columns) {
    std::string text = "|";
    for (std::size_t i = 0; i < nb_columns; ++i) text += "---|";
    return text;
  }

  // Filled only by record() and read by every print method; its order sets the order of the table
  // lines.
  std::vector<Row> rows_;
};

}  // namespace talvo::bench
