// Exact orientation predicates, ns per call, against a plain double determinant and (when
// TALVO_HAVE_CGAL) CGAL's Exact_predicates_inexact_constructions_kernel on the same points.
//
// Inputs, 4096 quadruples each, generated once with fixed seeds:
// - random: coordinates uniform in [-1, 1];
// - coplanar: exactly coplanar points of z = x + y (axes permuted, signs flipped) with
//   full-mantissa coordinates, so no coordinate is a small integer; the differences of the
//   coordinates are exact, the determinant is exactly zero and the plain one is often not;
// - coplanar_wide: exactly coplanar points whose coordinates span 2^-40 to 2^40, so that the
//   differences themselves round: the hardest case, decided by the full exact expansion.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "talvo/geometry/geometry.h"

#ifdef TALVO_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

using talvo::Point;
using Quadruple = std::array<Point<3>, 4>;

constexpr std::size_t NB_INPUTS = 4096;

std::vector<Quadruple> random_inputs() {
  std::mt19937_64 rng{1};
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<Quadruple> inputs(NB_INPUTS);
  for (auto& quadruple : inputs) {
    for (auto& p : quadruple) p = Point<3>{{unit(rng), unit(rng), unit(rng)}};
  }
  return inputs;
}

// Points of z = x + y, coordinates permuted and sign-flipped per quadruple.
template <typename MakeXY>
std::vector<Quadruple> coplanar_inputs(std::uint64_t seed, MakeXY make_xy) {
  std::mt19937_64 rng{seed};
  std::bernoulli_distribution flip(0.5);
  std::vector<Quadruple> inputs(NB_INPUTS);
  for (auto& quadruple : inputs) {
    std::array<int, 3> axes{{0, 1, 2}};
    std::shuffle(axes.begin(), axes.end(), rng);
    const std::array<double, 3> signs{
        {flip(rng) ? -1.0 : 1.0, flip(rng) ? -1.0 : 1.0, flip(rng) ? -1.0 : 1.0}};
    for (auto& p : quadruple) {
      const auto [x, y] = make_xy(rng);
      const std::array<double, 3> raw{{x, y, x + y}};
      for (int i = 0; i < 3; ++i) {
        p.set_value(static_cast<talvo::local_index_t>(axes[i]), signs[i] * raw[i]);
      }
    }
  }
  return inputs;
}

std::vector<Quadruple> coplanar_full_mantissa_inputs() {
  // Multiples of 2^-51 in [0.5, 1): x + y in [1, 2) is exact.
  return coplanar_inputs(2, [](std::mt19937_64& rng) {
    std::uniform_int_distribution<std::int64_t> k(std::int64_t{1} << 50,
                                                  (std::int64_t{1} << 51) - 1);
    return std::pair{std::ldexp(static_cast<double>(k(rng)), -51),
                     std::ldexp(static_cast<double>(k(rng)), -51)};
  });
}

std::vector<Quadruple> coplanar_wide_inputs() {
  // x and y share a random binade in [2^-40, 2^40] with 30-bit mantissas: x + y is exact,
  // differences between points of different binades are not.
  return coplanar_inputs(3, [](std::mt19937_64& rng) {
    std::uniform_int_distribution<std::int64_t> k(std::int64_t{1} << 29,
                                                  (std::int64_t{1} << 30) - 1);
    std::uniform_int_distribution<int> exponent(-40, 40);
    const int e = exponent(rng);
    return std::pair{std::ldexp(static_cast<double>(k(rng)), e - 30),
                     std::ldexp(static_cast<double>(k(rng)), e - 30)};
  });
}

const std::vector<Quadruple>& inputs(int kind) {
  static const std::vector<Quadruple> random = random_inputs();
  static const std::vector<Quadruple> coplanar = coplanar_full_mantissa_inputs();
  static const std::vector<Quadruple> wide = coplanar_wide_inputs();
  return kind == 0 ? random : (kind == 1 ? coplanar : wide);
}

// The checks below make the benchmark fail loudly if the inputs are not what they claim.
void check_inputs(int kind) {
  if (kind == 0) return;
  for (const auto& q : inputs(kind)) {
    if (talvo::orientation_sign(q[0], q[1], q[2], q[3]) != talvo::SIDE::zero) {
      throw std::logic_error("coplanar input is not coplanar");
    }
  }
}

void label(benchmark::State& state, int kind) {
  static const char* names[] = {"random", "coplanar", "coplanar_wide"};
  state.SetLabel(names[kind]);
}

void BM_talvo_orientation(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  check_inputs(kind);
  const auto& data = inputs(kind);
  std::size_t i = 0;
  for (auto _ : state) {
    const Quadruple& q = data[i];
    benchmark::DoNotOptimize(talvo::orientation_sign(q[0], q[1], q[2], q[3]));
    i = (i + 1) % NB_INPUTS;
  }
  label(state, kind);
}
BENCHMARK(BM_talvo_orientation)->Arg(0)->Arg(1)->Arg(2);

void BM_talvo_tetrahedron_volume_sign(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto& data = inputs(kind);
  std::vector<talvo::Tetrahedron> tetrahedra;
  for (const auto& q : data) tetrahedra.emplace_back(q[0], q[1], q[2], q[3]);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(talvo::tetrahedron_volume_sign(tetrahedra[i]));
    i = (i + 1) % NB_INPUTS;
  }
  label(state, kind);
}
BENCHMARK(BM_talvo_tetrahedron_volume_sign)->Arg(0)->Arg(1)->Arg(2);

void BM_plain_double_determinant(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto& data = inputs(kind);
  std::size_t i = 0;
  for (auto _ : state) {
    const Quadruple& q = data[i];
    const talvo::Vector<3> u{q[0], q[1]};
    const talvo::Vector<3> v{q[0], q[2]};
    const talvo::Vector<3> w{q[0], q[3]};
    const double det = u.cross(v).dot(w);
    benchmark::DoNotOptimize((det > 0) - (det < 0));
    i = (i + 1) % NB_INPUTS;
  }
  label(state, kind);
}
BENCHMARK(BM_plain_double_determinant)->Arg(0)->Arg(1)->Arg(2);

void BM_talvo_exact_expansion_only(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto& data = inputs(kind);
  std::size_t i = 0;
  for (auto _ : state) {
    const Quadruple& q = data[i];
    benchmark::DoNotOptimize(talvo::detail::orient3d_exact(
        q[0].values().data(), q[1].values().data(), q[2].values().data(), q[3].values().data()));
    i = (i + 1) % NB_INPUTS;
  }
  label(state, kind);
}
BENCHMARK(BM_talvo_exact_expansion_only)->Arg(0)->Arg(1)->Arg(2);

void BM_talvo_segment_triangle_detection(benchmark::State& state) {
  // Segment q0-q1 against triangle q1-q2-q3 shifted: on coplanar inputs every call takes the
  // exact coplanar branch.
  const int kind = static_cast<int>(state.range(0));
  const auto& data = inputs(kind);
  std::size_t i = 0;
  for (auto _ : state) {
    const Quadruple& q = data[i];
    const Quadruple& r = data[(i + 1) % NB_INPUTS];
    benchmark::DoNotOptimize(talvo::segment_triangle_intersection_detection(
        talvo::Segment<3>{q[0], r[0]}, talvo::Triangle<3>{q[1], q[2], q[3]}));
    i = (i + 1) % NB_INPUTS;
  }
  label(state, kind);
}
BENCHMARK(BM_talvo_segment_triangle_detection)->Arg(0)->Arg(1);

void BM_talvo_point_triangle_position(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto& data = inputs(kind);
  std::size_t i = 0;
  for (auto _ : state) {
    const Quadruple& q = data[i];
    benchmark::DoNotOptimize(
        talvo::point_triangle_position(q[3], talvo::Triangle<3>{q[0], q[1], q[2]}));
    i = (i + 1) % NB_INPUTS;
  }
  label(state, kind);
}
BENCHMARK(BM_talvo_point_triangle_position)->Arg(0)->Arg(1)->Arg(2);

#ifdef TALVO_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

void BM_cgal_epick_orientation(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto& data = inputs(kind);
  std::vector<std::array<Kernel::Point_3, 4>> points;
  for (const auto& q : data) {
    std::array<Kernel::Point_3, 4> converted;
    for (int k = 0; k < 4; ++k) converted[k] = Kernel::Point_3(q[k].value(0), q[k].value(1), q[k].value(2));
    // Same convention: positive when det(q1 - q0, q2 - q0, q3 - q0) > 0.
    const auto expected = talvo::orientation_sign(q[0], q[1], q[2], q[3]);
    const auto cgal = CGAL::orientation(converted[0], converted[1], converted[2], converted[3]);
    const auto as_side = cgal == CGAL::POSITIVE   ? talvo::SIDE::positive
                         : cgal == CGAL::NEGATIVE ? talvo::SIDE::negative
                                                  : talvo::SIDE::zero;
    if (as_side != expected) throw std::logic_error("CGAL disagrees with talvo");
    points.push_back(converted);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& q = points[i];
    benchmark::DoNotOptimize(CGAL::orientation(q[0], q[1], q[2], q[3]));
    i = (i + 1) % NB_INPUTS;
  }
  label(state, kind);
}
BENCHMARK(BM_cgal_epick_orientation)->Arg(0)->Arg(1)->Arg(2);
#endif

}  // namespace

BENCHMARK_MAIN();
