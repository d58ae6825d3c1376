// How each operation kind is read against the current mesh, checked with the library's own
// predicates and turned into an Attempt that carries its prediction.
#include <algorithm>
#include <cmath>
#include <utility>

#include <absl/strings/str_cat.h>

#include "stress_run_internal.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/tshape.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::stress {

namespace {

// The choice number is read as mixed-radix digits: the last base-4 digit picks the facet, the next
// base-3 digit the edge in it, and rest_of() what remains. For choice 47 that gives facet 47 % 4 =
// 3, edge 11 % 3 = 2 and rest 47 / 12 = 3. The three draws do not overlap, so changing one scheme
// means changing the divisors of the others.
local_index_t facet_of(std::uint32_t choice) { return static_cast<local_index_t>(choice % 4); }
// The division by 4 drops the digit that facet_of() used, so each of the 12 facet and edge pairs
// comes from its own value of choice % 12.
local_index_t edge_of(std::uint32_t choice) { return static_cast<local_index_t>(choice / 4 % 3); }
// What is left of `choice` once the facet and edge were drawn.
std::uint32_t rest_of(std::uint32_t choice) { return choice / 12; }

// Linear interpolation: t = 0 gives `from` and t = 1 gives `to`. Callers keep t within [0, 1], so
// the result stays on the segment between the two points.
Point<3> lerp(const Point<3>& from, const Point<3>& to, double t) {
  return from * (1 - t) + to * t;
}

// Accepts whatever range of vertex ids the solid returns, fixed array or inlined vector, so one
// helper serves edges, facets, tetrahedra and rings.
template <typename Vertices>
std::string vertices_text(const Vertices& vertices) {
  std::string text = "(";
  for (const index_t v : vertices) {
    // The text holds just the opening parenthesis before the first id, so a size above 1 means
    // that a separator is due. Ids 4 and 7 give "(4 7)", and an empty range gives "()".
    absl::StrAppend(&text, text.size() > 1 ? " " : "", v);
  }
  return text + ")";
}

}  // namespace

// Takes one bits() value per call, so the number and order of calls on a draw decide what the
// later ones return. Adding or removing a draw in an operation changes the shapes that its
// existing seeds produce.
double ShapeDraw::uniform(double low, double high) {
  // Dropping 8 of the 32 bits leaves an integer below 2^24, so the fraction stays under 1 and
  // `high` is not reached. A bits() value of 0x80000000 gives the fraction 0.5, and uniform(0.2,
  // 0.8) then returns 0.5.
  return low + (high - low) * static_cast<double>(bits() >> 8) / static_cast<double>(1U << 24);
}

// Advances the state by a fixed odd step and returns a mix of it, so the same starting shape
// replays the same sequence. The arithmetic is on unsigned 64-bit values, where overflow wraps by
// definition.
std::uint32_t ShapeDraw::bits() {
  // splitmix64: every shape value gives an independent-looking stream.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  // Only the upper half of the mixed 64-bit value is handed out.
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

// ---- Prediction keys ----

namespace {

// Gathers the keys of the tetrahedra that an operation should create. It must be filled before the
// operation is applied, since reshaped tetrahedra are compared with what the solid holds at that
// moment.
class ExpectedTetrahedra {
 public:
  // Keeps a reference to the solid, so the collector must not outlive it. In this code it is a
  // local that ends with the function building the attempt.
  explicit ExpectedTetrahedra(const TetrahedralSolid<3>& solid) : solid_(solid) {}

  // A brand new tetrahedron is counted unconditionally, unlike the reshaped ones handled by the
  // overload below.
  void add(const Tetrahedron& tetrahedron) { keys_.push_back(tetrahedron_key(tetrahedron)); }
  // A reshaped copy of `origin`: only counted when its geometry changes.
  void add(const ModifiedTetrahedron& modified) {
    const TetrahedronKey key = tetrahedron_key(modified.tetrahedron);
    // A reshaped tetrahedron with the same key as its origin cannot be told from the one already
    // in the mesh. Counting it would predict a creation where nothing visible changed.
    if (key != tetrahedron_key(solid_.tetrahedron(modified.origin))) {
      keys_.push_back(key);
    }
  }
  // Overload resolution on the entry type decides whether a list is counted in full or filtered
  // against the origins, so callers pass lists of new and of modified tetrahedra in the same way.
  template <typename List>
  void add_all(const List& list) {
    for (const auto& entry : list) {
      add(entry);
    }
  }
  // Moves the keys out, so this is the last call on a collector.
  std::vector<TetrahedronKey> take() { return std::move(keys_); }

 private:
  const TetrahedralSolid<3>& solid_;
  std::vector<TetrahedronKey> keys_;
};

}  // namespace

// ---- Picking elements and points ----

std::optional<index_t> StressRun::Impl::pick_tetrahedron(std::uint32_t element) const {
  // The count includes inactive tetrahedra, which is why the scan below has to test each
  // candidate.
  const index_t nb = solid_->nb_polyhedra();
  // Without this test an empty solid would lead to a modulo by zero on the next step.
  if (nb == 0) {
    return std::nullopt;
  }
  // The scan starts at the requested element and wraps around, so any element value maps to a
  // tetrahedron as long as one is active. With 5 tetrahedra and element 13 it tries 3, 4, 0, 1 and
  // 2 in turn. The result is repeatable for a given mesh state.
  const index_t start = element % nb;
  for (index_t i = 0; i < nb; ++i) {
    const index_t t = (start + i) % nb;
    if (modifier_->is_tetrahedron_active(t)) {
      return t;
    }
  }
  return std::nullopt;
}

// Draws a point in the convex hull of the given vertices, or within snapping distance of one of
// them. The vertices may be the ends of an edge, the corners of a facet or those of a tetrahedron,
// at most four because of the weight array. The same arguments on the same mesh give the same
// point, which insert_in_tetrahedron() relies on.
Point<3> StressRun::Impl::split_point(absl::Span<const index_t> vertices, std::uint32_t shape,
                                      bool snapping, bool slivers) const {
  ShapeDraw draw{shape};
  // Mode 0 is a point to snap, mode 1 a sliver, and modes 2 and 3 a point well inside. Without
  // slivers the mode is fixed at 2 and no value is drawn for it, so the same shape then gives
  // another point than with slivers.
  const std::uint32_t mode = slivers ? draw.bits() % 4 : 2;
  Point<3> centroid;
  for (const index_t v : vertices) {
    centroid += solid_->point(v) / static_cast<double>(vertices.size());
  }
  // The corner is drawn in every mode, even where it goes unused, so the weights below start from
  // the same place in the stream whether or not snapping is on.
  const Point<3>& corner = solid_->point(vertices[draw.bits() % vertices.size()]);
  // When snapping is off, mode 0 falls through to the sliver case. The flag therefore changes the
  // point for mode 0 only, and the other modes give identical points either way.
  if (mode == 0 && snapping) {
    // Within snapping distance in every test: 4.5e-7 per coordinate, under 1e-6 in length.
    Point<3> offset;
    for (local_index_t c = 0; c < 3; ++c) {
      offset.set_value(c, draw.uniform(-4.5e-7, 4.5e-7));
    }
    return corner + offset;
  }
  if (mode <= 1) {
    // Just beyond snapping distance, towards the inside of the element: slivers.
    const Vector<3> inwards{corner, centroid};
    const double length = std::sqrt(inwards.value(0) * inwards.value(0) +
                                    inwards.value(1) * inwards.value(1) +
                                    inwards.value(2) * inwards.value(2));
    // Dividing by the length turns an absolute distance of 3e-6 into an interpolation parameter:
    // for a length of 0.5, t is 6e-6. The cap at 1 stops a tiny element from sending the point
    // past its centroid, and a zero length, where corner and centroid coincide, skips the
    // division.
    return length > 0 ? lerp(corner, centroid, std::min(1.0, 3e-6 / length)) : centroid;
  }
  std::array<double, 4> weights{};
  double sum = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // The lower bound of 0.1 keeps the point away from the boundary. With four vertices the
    // smallest normalised weight is about 0.1 / 3.1, or 0.032; with two it is about 0.1 / 1.1, or
    // 0.09.
    sum += (weights[i] = draw.uniform(0.1, 1.0));
  }
  Point<3> point;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // Dividing by the sum makes the weights add up to 1, up to rounding, which keeps the point on
    // the edge, in the facet or inside the tetrahedron it was drawn for.
    point += solid_->point(vertices[i]) * (weights[i] / sum);
  }
  return point;
}

bool StressRun::Impl::moves_border_vertex(index_t vertex, const Point<3>& target) const {
  // The comparison is exact, so a vertex that keeps its own stored coordinates does not count as
  // moved. This is what lets a collapse onto one end, or an apex left in place, keep its volume
  // prediction.
  return solid_->point(vertex) != target && solid_->is_vertex_on_border(vertex);
}

bool StressRun::Impl::is_inner_edge(const std::array<index_t, 2>& edge,
                                    index_t tetrahedron) const {
  // The tetrahedron must hold the edge; it tells the border lookup where to start.
  return !solid_->is_edge_on_border(edge, tetrahedron);
}

bool StressRun::Impl::is_constraint_immuable_edge(const std::array<index_t, 2>& edge) const {
  // Answers false when the run has no constraints, so shared operations can call it without
  // knowing which kind of run they are in.
  return constrained_ && constrained_->constraints().immuable_edges.is_immuable(edge, *modifier_);
}

std::string StressRun::Impl::edge_text(const std::array<index_t, 2>& edge) const {
  return vertices_text(edge);
}

// ---- Dispatch ----

std::optional<Attempt> StressRun::Impl::attempt(const Operation& operation) {
  // The element is resolved against the mesh as it is now, so the same operation can land on
  // another tetrahedron once earlier operations have changed the mesh. An empty result from here
  // or from a builder below means that there is nothing to apply.
  const std::optional<index_t> picked = pick_tetrahedron(operation.element);
  if (!picked) {
    return std::nullopt;
  }
  const index_t t = *picked;
  // Facet and edge are worked out for every kind, though some builders only take the tetrahedron.
  // Both come from the same digits of the choice, so kinds that share them hit the same place for
  // the same operation.
  const PolyhedronFacet facet{t, facet_of(operation.choice)};
  const PolyhedronFacetEdge edge{facet, edge_of(operation.choice)};
  switch (operation.kind) {
    case OperationKind::split_tetrahedron:
      return split_tetrahedron(t, operation);
    case OperationKind::split_facet:
      return split_facet(facet, operation);
    case OperationKind::split_edge:
      return split_edge(edge, operation);
    case OperationKind::collapse_edge:
      return collapse_edge(edge, operation);
    case OperationKind::swap_facet:
      return swap_facet(facet);
    case OperationKind::swap_edge:
      return swap_edge(edge, operation);
    case OperationKind::remove_double_adjacency:
      return remove_double_adjacency(edge);
    case OperationKind::remove_triple_adjacency:
      // The facet digit serves as a local vertex index here, since both run from 0 to 3.
      return remove_triple_adjacency({t, facet_of(operation.choice)});
    case OperationKind::split_collapse_edge:
      return split_collapse_edge(edge, operation);
    case OperationKind::split_collapse_facet:
      return split_collapse_facet(facet, operation);
    case OperationKind::split_split_collapse:
      return split_split_collapse(t, operation);
    case OperationKind::move_point:
      return move_point(t, operation);
    case OperationKind::insert_in_tetrahedron:
      return insert_in_tetrahedron(t, operation);
    case OperationKind::insert_on_facet:
      return insert_on_facet(facet, operation);
    case OperationKind::insert_on_edge:
      return insert_on_edge(edge, operation);
    // The constrained kinds from here on need `constrained_` to be set: their builders use it
    // without testing it, except for the split-split-collapse, which asks for it only when
    // applied.
    case OperationKind::constrained_collapse_edge:
      return constrained_collapse_edge(edge);
    case OperationKind::constrained_swap_edge:
      return constrained_swap_edge(edge, operation);
    case OperationKind::constrained_swap_facet:
      return constrained_swap_facet(facet);
    case OperationKind::constrained_split_collapse_edge:
      return constrained_split_collapse_edge(edge, operation);
    case OperationKind::constrained_split_collapse_facet:
      return constrained_split_collapse_facet(facet, operation);
    case OperationKind::constrained_split_split_collapse:
      return constrained_split_split_collapse(t, operation);
    // Cleaning has no prediction to build, so it yields no attempt. The switch has no default
    // label, which lets compilers warn when a new kind is not handled.
    case OperationKind::clean:
      break;
  }
  return std::nullopt;
}

// ---- Splits ----

std::optional<Attempt> StressRun::Impl::split_tetrahedron(index_t t, const Operation& operation) {
  // The shape of most builders below is the same: draw the geometry, ask the library's predicate,
  // and only then compute the expected tetrahedra while the mesh is still untouched. The mesh
  // changes only when `apply` is called.
  const auto vertices = solid_->polyhedron_vertices(t);
  const Point<3> point = split_point(vertices, operation.shape, false);
  if (!is_split_tetrahedron_valid(*solid_, t, point)) {
    return std::nullopt;
  }
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_split_tetrahedron(*solid_, t, point));
  attempt.expected_created = expected.take();
  attempt.records_replacements = true;
  attempt.description = absl::StrCat("tetrahedron ", t, " ", vertices_text(vertices));
  // The closure outlives this call, so it holds the tetrahedron and the point by value. It also
  // holds `this`, so the run must still exist when the attempt is applied.
  attempt.apply = [this, t, point] {
    // Read before the split, because the new vertex is expected to take the next free id: with 10
    // vertices it must be vertex 10. `apply` returns a message when the library's record disagrees
    // and an empty string otherwise.
    const index_t nb_vertices = solid_->nb_vertices();
    const SplitInfo info = modifier_->split_tetrahedron(t, point);
    if (info.vertex != nb_vertices || info.tetrahedra.size() != 4) {
      return std::string{"the split record does not name the new vertex and four tetrahedra"};
    }
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::split_facet(const PolyhedronFacet& facet,
                                                    const Operation& operation) {
  const auto vertices = solid_->polyhedron_facet_vertices(facet);
  const Point<3> point = split_point(vertices, operation.shape, false);
  // The predicate runs before tetrahedra_after_split_facet(), so a prediction is only made for a
  // split that the library accepts.
  if (!is_split_facet_valid(*solid_, facet, point)) {
    return std::nullopt;
  }
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_split_facet(*solid_, facet, point).tetrahedra);
  attempt.expected_created = expected.take();
  attempt.records_replacements = true;
  attempt.description = absl::StrCat("facet {", facet.polyhedron_id, ", ",
                                     static_cast<int>(facet.facet_id), "} ",
                                     vertices_text(vertices));
  attempt.apply = [this, facet, point] {
    modifier_->split_facet(facet, point);
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::split_edge(const PolyhedronFacetEdge& edge,
                                                   const Operation& operation) {
  const std::array<index_t, 2> vertices = solid_->polyhedron_facet_edge_vertices(edge);
  // The library's geometric predicate is not given the constraints, so the immuable edges have to
  // be turned down here, even for the unconstrained kind of split.
  if (is_constraint_immuable_edge(vertices)) {
    return std::nullopt;
  }
  const Point<3> point = split_point(vertices, operation.shape, false);
  if (!is_split_edge_valid(*solid_, edge, point)) {
    return std::nullopt;
  }
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_split_edge(*solid_, edge, point).tetrahedra);
  attempt.expected_created = expected.take();
  attempt.records_replacements = true;
  attempt.description = absl::StrCat("edge ", edge_text(vertices));
  // Counted before the split, because the edge is gone afterwards. Each tetrahedron around it is
  // cut in two, so with 5 around the edge both lists of the record must have 5 entries.
  const std::size_t nb_around = solid_->polyhedra_around_edge(edge).size();
  attempt.apply = [this, edge, point, nb_around] {
    const SplitEdgeInfo info = modifier_->split_edge(edge, point);
    if (info.first_tetrahedra.size() != nb_around || info.second_tetrahedra.size() != nb_around) {
      return absl::StrCat("the split record lists ", info.first_tetrahedra.size(), " and ",
                          info.second_tetrahedra.size(), " halves for ", nb_around,
                          " tetrahedra around the edge");
    }
    return std::string{};
  };
  return attempt;
}

// ---- Collapse and move ----

std::optional<Attempt> StressRun::Impl::collapse_edge(const PolyhedronFacetEdge& edge,
                                                      const Operation& operation) {
  const std::array<index_t, 2> w = solid_->polyhedron_facet_edge_vertices(edge);
  ShapeDraw draw{operation.shape};
  const std::uint32_t mode = draw.bits() % 4;
  // Modes 0 and 1 collapse onto an end point, copied exactly so that moves_border_vertex() sees
  // that end as unmoved. Modes 2 and 3 take a point between 20% and 80% of the edge, away from
  // both ends.
  const Point<3> point = mode == 0   ? solid_->point(w[0])
                         : mode == 1 ? solid_->point(w[1])
                                     : lerp(solid_->point(w[0]), solid_->point(w[1]),
                                            draw.uniform(0.2, 0.8));
  if (!is_collapse_edge_valid(*solid_, edge, point)) {
    return std::nullopt;
  }
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_collapse_edge(*solid_, edge, point).tetrahedra);
  attempt.expected_created = expected.take();
  // Both ends finish at the point, so either of them can deform the border. When the point is the
  // first end, only the second can break the prediction, and only if it lies on the border.
  attempt.volume_holds = !moves_border_vertex(w[0], point) && !moves_border_vertex(w[1], point);
  attempt.description = absl::StrCat("edge ", edge_text(w));
  attempt.apply = [this, edge, point] {
    modifier_->collapse_edge(edge, point);
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::move_point(index_t t, const Operation& operation) {
  // As for the adjacency removal, the facet digit is used as a local vertex index from 0 to 3.
  const index_t vertex = solid_->polyhedron_vertex({t, facet_of(operation.choice)});
  if (constrained_ && !is_move_point_allowed_by_constraints(
                          constrained_->modifiable_solid(), vertex, constrained_->constraints())) {
    return std::nullopt;
  }
  ShapeDraw draw{operation.shape};
  const auto around = solid_->polyhedra_around_vertex(vertex);
  // The modulo is by a non-zero count, since the picked tetrahedron itself holds the vertex.
  const index_t towards = around[draw.bits() % around.size()].polyhedron_id;
  // Going at most 70% of the way to the barycenter of one surrounding tetrahedron keeps the target
  // inside that tetrahedron. The other tetrahedra around the vertex can still be flattened or
  // inverted, which the predicate below decides. The 5% minimum makes sure there is a real move.
  const Point<3> target = lerp(solid_->point(vertex), solid_->polyhedron_barycenter(towards),
                               draw.uniform(0.05, 0.7));
  if (!is_move_point_valid(*solid_, vertex, target)) {
    return std::nullopt;
  }
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_move_point(*solid_, vertex, target).tetrahedra);
  attempt.expected_created = expected.take();
  attempt.volume_holds = !moves_border_vertex(vertex, target);
  attempt.description = absl::StrCat("vertex ", vertex);
  attempt.apply = [this, vertex, target] {
    modifier_->move_point(vertex, target);
    return std::string{};
  };
  return attempt;
}

// ---- Swaps and adjacency removals ----

std::optional<Attempt> StressRun::Impl::swap_facet(const PolyhedronFacet& facet) {
  if (!is_swap_facet_valid(*solid_, facet)) {
    return std::nullopt;
  }
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_swap_facet(*solid_, facet).tetrahedra);
  attempt.expected_created = expected.take();
  // The vertices are read now, because the facet no longer exists once the swap is applied.
  attempt.description = absl::StrCat("facet ", vertices_text(solid_->polyhedron_facet_vertices(facet)));
  attempt.apply = [this, facet] {
    modifier_->swap_facet(facet);
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::swap_edge(const PolyhedronFacetEdge& edge,
                                                  const Operation& operation) {
  const std::array<index_t, 2> vertices = solid_->polyhedron_facet_edge_vertices(edge);
  const EdgeOneRing ring = internal::one_ring_vertices(*solid_, vertices,
                                                       solid_->polyhedra_around_edge(edge));
  // With no ring vertex there is no apex to choose, and the index below would be a modulo by zero.
  if (ring.vertices.empty()) {
    return std::nullopt;
  }
  // The facet and edge digits already chose the edge, so the apex comes from what is left. Choice
  // 47 leaves 3, which picks ring vertex 3 in a ring of 5.
  const index_t apex = ring.vertices[rest_of(operation.choice) % ring.vertices.size()];
  if (!is_swap_edge_valid(*solid_, edge, apex)) {
    return std::nullopt;
  }
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_swap_edge(*solid_, edge, apex).tetrahedra);
  attempt.expected_created = expected.take();
  // Swapping a border edge fills the gap of its open ring: the border itself changes.
  attempt.volume_holds = is_inner_edge(vertices, edge.polyhedron_facet.polyhedron_id);
  attempt.description = absl::StrCat("edge ", edge_text(vertices), " apex ", apex, " ring ",
                                     vertices_text(ring.vertices), ring.closed ? " closed" : " open");
  // The count is copied so that the closure does not depend on the attempt, which is returned and
  // may be moved before `apply` runs.
  const std::size_t nb_new = attempt.expected_created.size();
  attempt.apply = [this, edge, apex, nb_new] {
    const SwapEdgeInfo info = modifier_->swap_edge(edge, apex);
    if (info.new_tetrahedra.size() != nb_new) {
      return absl::StrCat("the swap record lists ", info.new_tetrahedra.size(),
                          " new tetrahedra, the prediction ", nb_new);
    }
    return std::string{};
  };
  return attempt;
}

// No validity check exists for the adjacency removals: their own precondition (the two facets
// through the edge, or the three through the vertex, lead to one tetrahedron) is tested here.
// A consistent mesh never has such a pair, so these only run if a previous operation left one.
std::optional<Attempt> StressRun::Impl::remove_double_adjacency(const PolyhedronFacetEdge& edge) {
  const index_t t = edge.polyhedron_facet.polyhedron_id;
  const std::array<index_t, 2> vertices = solid_->polyhedron_facet_edge_vertices(edge);
  // Holds the neighbours across the two facets that contain the edge. Local facet v lies opposite
  // local vertex v, so these are the facets opposite the two vertices that are not on the edge.
  // For an edge on local vertices 0 and 1 they are facets 2 and 3.
  std::array<std::optional<index_t>, 2> across;
  std::size_t k = 0;
  for (local_index_t v = 0; v < 4; ++v) {
    const index_t vertex = solid_->polyhedron_vertex({t, v});
    if (vertex != vertices[0] && vertex != vertices[1] && k < 2) {
      across[k++] = solid_->polyhedron_adjacent({t, v});
    }
  }
  // The test for a neighbour is needed because two border facets would otherwise compare equal,
  // both being empty, and pass for a double adjacency.
  if (k != 2 || !across[0] || across[0] != across[1]) {
    return std::nullopt;
  }
  Attempt attempt;
  // No tetrahedron is predicted for this removal, and the volume is not expected to be kept since
  // existing tetrahedra go away.
  attempt.volume_holds = false;
  attempt.description = absl::StrCat("edge ", edge_text(vertices));
  attempt.apply = [this, edge] {
    modifier_->remove_double_adjacency(edge);
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::remove_triple_adjacency(const PolyhedronVertex& vertex) {
  const index_t v = solid_->polyhedron_vertex(vertex);
  const auto around = solid_->polyhedra_around_vertex(vertex);
  // The condition is read as exactly two tetrahedra around the vertex, both built on the same four
  // vertices. They then share the three facets that meet at that vertex.
  if (around.size() != 2) {
    return std::nullopt;
  }
  auto first = solid_->polyhedron_vertices(around[0].polyhedron_id);
  auto second = solid_->polyhedron_vertices(around[1].polyhedron_id);
  // The two tetrahedra may list their vertices in different local orders, so (1 2 3 4) and (2 1 3
  // 4) only compare equal once sorted.
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  if (first != second) {
    return std::nullopt;
  }
  Attempt attempt;
  attempt.volume_holds = false;
  attempt.description = absl::StrCat("vertex ", v);
  attempt.apply = [this, vertex] {
    modifier_->remove_triple_adjacency(vertex);
    return std::string{};
  };
  return attempt;
}

// ---- Split-collapses ----

std::optional<Attempt> StressRun::Impl::split_collapse_edge(const PolyhedronFacetEdge& edge,
                                                            const Operation& operation) {
  const std::array<index_t, 2> vertices = solid_->polyhedron_facet_edge_vertices(edge);
  const EdgeOneRing ring = internal::one_ring_vertices(*solid_, vertices,
                                                       solid_->polyhedra_around_edge(edge));
  if (ring.vertices.empty()) {
    return std::nullopt;
  }
  const index_t apex = ring.vertices[rest_of(operation.choice) % ring.vertices.size()];
  ShapeDraw draw{operation.shape};
  // Decides between the two overloads of the operation: the apex stays where it is, or it moves to
  // a given point. The same flag must drive the predicate, the prediction and the call in `apply`,
  // or they would describe different operations.
  const bool own_point = draw.bits() % 2 == 0;
  const Point<3> on_edge =
      lerp(solid_->point(vertices[0]), solid_->point(vertices[1]), draw.uniform(0.2, 0.8));
  // The given point lies between the apex and a point on the edge, from 10% of the way up to
  // nearly all of it. Points close to the edge flatten tetrahedra, which gives the predicate
  // harder cases.
  const Point<3> point =
      own_point ? solid_->point(apex) : lerp(solid_->point(apex), on_edge, draw.uniform(0.1, 1.0));
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  if (own_point) {
    if (!is_split_collapse_edge_valid(*solid_, edge, apex)) {
      return std::nullopt;
    }
    const auto after = tetrahedra_after_split_collapse_edge(*solid_, edge, apex);
    expected.add_all(after.tetrahedra);
    expected.add_all(after.modified_tetrahedra);
  } else {
    if (!is_split_collapse_edge_valid(*solid_, edge, apex, point)) {
      return std::nullopt;
    }
    const auto after = tetrahedra_after_split_collapse_edge(*solid_, edge, apex, point);
    // Moving the apex also reshapes tetrahedra that only touch it. They come in the second list
    // and are counted only if their key really changes.
    expected.add_all(after.tetrahedra);
    expected.add_all(after.modified_tetrahedra);
  }
  attempt.expected_created = expected.take();
  // Two separate things can change the volume: splitting an edge on the border, as for a swap, and
  // moving an apex that lies on the border. With the apex at its own point the second cannot
  // happen.
  attempt.volume_holds =
      is_inner_edge(vertices, edge.polyhedron_facet.polyhedron_id) && !moves_border_vertex(apex, point);
  attempt.description = absl::StrCat("edge ", edge_text(vertices), " apex ", apex, " ring ",
                                     vertices_text(ring.vertices), ring.closed ? " closed" : " open",
                                     own_point ? ", apex point" : ", given point");
  attempt.apply = [this, edge, apex, point, own_point] {
    if (own_point) {
      modifier_->split_collapse_edge(edge, apex);
    } else {
      modifier_->split_collapse_edge(edge, apex, point);
    }
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::split_collapse_facet(const PolyhedronFacet& facet,
                                                             const Operation& operation) {
  // The apex is the vertex opposite the facet, which has the same local index: facet 2 goes with
  // local vertex 2.
  const index_t apex = solid_->polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
  const auto vertices = solid_->polyhedron_facet_vertices(facet);
  ShapeDraw draw{operation.shape};
  const bool own_point = draw.bits() % 2 == 0;
  // The point on the facet gets a seed drawn from this stream, so its weights are independent of
  // the interpolation below. Slivers are off, which keeps it well inside the facet.
  const Point<3> on_facet = split_point(vertices, draw.bits(), false, false);
  const Point<3> point =
      own_point ? solid_->point(apex) : lerp(solid_->point(apex), on_facet, draw.uniform(0.1, 1.0));
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  if (own_point) {
    if (!is_split_collapse_facet_valid(*solid_, facet)) {
      return std::nullopt;
    }
    const auto after = tetrahedra_after_split_collapse_facet(*solid_, facet);
    expected.add_all(after.tetrahedra);
    expected.add_all(after.modified_tetrahedra);
  } else {
    if (!is_split_collapse_facet_valid(*solid_, facet, point)) {
      return std::nullopt;
    }
    const auto after = tetrahedra_after_split_collapse_facet(*solid_, facet, point);
    expected.add_all(after.tetrahedra);
    expected.add_all(after.modified_tetrahedra);
  }
  attempt.expected_created = expected.take();
  // When the apex keeps its point this is true whatever the facet; otherwise it depends on the
  // apex not being on the border.
  attempt.volume_holds = !moves_border_vertex(apex, point);
  attempt.description = absl::StrCat("facet ", vertices_text(vertices), " apex ", apex,
                                     own_point ? ", apex point" : ", given point");
  attempt.apply = [this, facet, point, own_point] {
    if (own_point) {
      modifier_->split_collapse_facet(facet);
    } else {
      modifier_->split_collapse_facet(facet, point);
    }
    return std::string{};
  };
  return attempt;
}

namespace {

// The six edges of a tetrahedron as local vertex pairs.
constexpr std::array<std::array<local_index_t, 2>, 6> TETRAHEDRON_EDGES{
    {{{0, 1}}, {{0, 2}}, {{0, 3}}, {{1, 2}}, {{1, 3}}, {{2, 3}}}};

}  // namespace

// Serves both the plain and the constrained kind. The checks tied to constraints depend on whether
// the run has them, not on the kind, so a plain operation in a constrained run obeys them too.
std::optional<Attempt> StressRun::Impl::split_split_collapse(index_t t,
                                                             const Operation& operation) {
  const auto corners = solid_->polyhedron_vertices(t);
  const std::size_t first = operation.choice % 6;
  // Adding 1 to 5 modulo 6 cannot lead back to the first edge, so the two edges always differ.
  // Choice 40 gives first = 4 and second = (4 + 1 + 3) % 6 = 2, that is local edges (1 3) and (0
  // 3), which share vertex 3.
  const std::size_t second = (first + 1 + rest_of(operation.choice) % 5) % 6;
  const std::array<index_t, 2> vertices0{corners[TETRAHEDRON_EDGES[first][0]],
                                         corners[TETRAHEDRON_EDGES[first][1]]};
  const std::array<index_t, 2> vertices1{corners[TETRAHEDRON_EDGES[second][0]],
                                         corners[TETRAHEDRON_EDGES[second][1]]};
  if (is_constraint_immuable_edge(vertices0) || is_constraint_immuable_edge(vertices1)) {
    return std::nullopt;
  }
  // Both pairs were taken from the corners of this same tetrahedron, so the lookup finds them and
  // value() has a result to return.
  const PolyhedronFacetEdge edge0 = solid_->polyhedron_facet_edge_from_vertices(vertices0, t).value();
  const PolyhedronFacetEdge edge1 = solid_->polyhedron_facet_edge_from_vertices(vertices1, t).value();
  // No constraint predicate covers this operation, and the tetrahedra holding both edges lose
  // pieces that may take edges other than the split ones along (for edges sharing a vertex s,
  // s's edge to the fourth vertex): under constraints the run keeps it away from every immuable
  // edge of those tetrahedra.
  if (constrained_) {
    for (const index_t around : solid_->polyhedra_around_edge(edge0)) {
      const auto v = solid_->polyhedron_vertices(around);
      // Starting from the tetrahedra around the first edge, only those that also hold both ends of
      // the second one matter; the others are skipped.
      if (std::find(v.begin(), v.end(), vertices1[0]) == v.end() ||
          std::find(v.begin(), v.end(), vertices1[1]) == v.end()) {
        continue;
      }
      // All six edges are tested, including the two split ones, which keeps the loop free of
      // special cases.
      for (const auto& pair : TETRAHEDRON_EDGES) {
        if (is_constraint_immuable_edge({v[pair[0]], v[pair[1]]})) {
          return std::nullopt;
        }
      }
    }
  }
  // Collects the distinct vertices of the two edges: three when the edges share one, four when
  // they are opposite. A repeated vertex would get two weights and pull the point towards itself.
  absl::InlinedVector<index_t, 4> involved{vertices0[0], vertices0[1]};
  for (const index_t v : vertices1) {
    if (std::find(involved.begin(), involved.end(), v) == involved.end()) {
      involved.push_back(v);
    }
  }
  const bool inner = is_inner_edge(vertices0, t) && is_inner_edge(vertices1, t);
  // No constraint predicate covers this operation: under the fixed border rule the run keeps it
  // off the border itself.
  if (constrained_ && config_.border_rule == BorderConstraint::fixed && !inner) {
    return std::nullopt;
  }
  // The point falls inside the triangle of two adjacent edges, or inside the tetrahedron when the
  // edges are opposite.
  const Point<3> point = split_point(involved, operation.shape, false, false);
  if (!is_split_split_collapse_valid(*solid_, edge0, edge1, point)) {
    return std::nullopt;
  }
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_split_split_collapse(*solid_, edge0, edge1, point).tetrahedra);
  attempt.expected_created = expected.take();
  attempt.volume_holds = inner;
  attempt.description = absl::StrCat("edges ", edge_text(vertices0), " and ", edge_text(vertices1),
                                     " of tetrahedron ", t, " ", vertices_text(corners));
  // Copied out as a flag because the closure must not hold on to the operation, which is only
  // borrowed for this call. The flag sends the same edges and point through the constrained
  // modifier or the plain one.
  const bool constrained = operation.kind == OperationKind::constrained_split_split_collapse;
  attempt.apply = [this, edge0, edge1, point, constrained] {
    if (constrained) {
      constrained_->split_split_collapse(edge0, edge1, point);
    } else {
      modifier_->split_split_collapse(edge0, edge1, point);
    }
    return std::string{};
  };
  return attempt;
}

// ---- Snapping insertions ----

std::optional<Attempt> StressRun::Impl::insert_in_tetrahedron(index_t t,
                                                              const Operation& operation) {
  const auto vertices = solid_->polyhedron_vertices(t);
  const Point<3> point = split_point(vertices, operation.shape, true);
  std::optional<index_t> snapped;
  for (const index_t v : vertices) {
    // The first vertex that matches is kept, in the order in which the tetrahedron lists its
    // vertices.
    if (!snapped && point.inexact_equal(solid_->point(v))) {
      snapped = v;
    }
  }
  Attempt attempt;
  if (!snapped) {
    // The split draws its point again from the same shape but with snapping off. The two points
    // differ only in mode 0, whose offsets are meant to snap, so without a snap the prediction is
    // for the point inserted below.
    auto split = split_tetrahedron(t, operation);
    if (!split) {
      return std::nullopt;
    }
    // Takes over the prediction and the replacement flag of the split; the description and the
    // action are then overwritten. On a snap the attempt stays at its defaults, with no created
    // tetrahedron expected.
    attempt = std::move(*split);
  }
  attempt.description = absl::StrCat("tetrahedron ", t, snapped ? " snapping" : "");
  attempt.apply = [this, t, point, snapped] {
    const SplitInfo info = modifier_->insert_point_in_tetrahedron(t, point);
    // A snap must return the existing vertex and leave the mesh alone, hence an empty list of
    // tetrahedra. Without a snap this closure makes no check of its own.
    if (snapped && (info.vertex != *snapped || !info.tetrahedra.empty())) {
      return absl::StrCat("expected a snap onto vertex ", *snapped, ", got vertex ", info.vertex,
                          " and ", info.tetrahedra.size(), " tetrahedra");
    }
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::insert_on_facet(const PolyhedronFacet& facet,
                                                        const Operation& operation) {
  const auto vertices = solid_->polyhedron_facet_vertices(facet);
  const Point<3> point = split_point(vertices, operation.shape, true);
  std::optional<index_t> snapped;
  for (const index_t v : vertices) {
    if (!snapped && point.inexact_equal(solid_->point(v))) {
      snapped = v;
    }
  }
  Attempt attempt;
  if (!snapped) {
    // Validity is only asked when a split will happen. A snapping point lies almost on a corner,
    // and a split there would have nearly flat pieces.
    if (!is_split_facet_valid(*solid_, facet, point)) {
      return std::nullopt;
    }
    ExpectedTetrahedra expected{*solid_};
    expected.add_all(tetrahedra_after_split_facet(*solid_, facet, point).tetrahedra);
    attempt.expected_created = expected.take();
    attempt.records_replacements = true;
  }
  attempt.description = absl::StrCat("facet ", vertices_text(vertices), snapped ? " snapping" : "");
  attempt.apply = [this, facet, point, snapped] {
    const SplitInfo info = modifier_->insert_point_on_facet(facet, point);
    if (snapped && (info.vertex != *snapped || !info.tetrahedra.empty())) {
      return absl::StrCat("expected a snap onto vertex ", *snapped, ", got vertex ", info.vertex,
                          " and ", info.tetrahedra.size(), " tetrahedra");
    }
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::insert_on_edge(const PolyhedronFacetEdge& edge,
                                                       const Operation& operation) {
  // The insertion is tried only on edges stored in the solid's edge component, so both the
  // component and the edge itself have to exist.
  if (!solid_->are_edges_enabled()) {
    return std::nullopt;
  }
  const std::array<index_t, 2> ends = solid_->polyhedron_facet_edge_vertices(edge);
  const std::optional<index_t> stored = solid_->edges().edge_from_vertices(ends);
  if (!stored) {
    return std::nullopt;
  }
  // The stored edge may list its ends in the other order than the facet edge. The point is drawn
  // from this order, so the weights and the corner follow the stored edge.
  const std::array<index_t, 2> vertices = solid_->edges().edge_vertices(*stored);
  if (is_constraint_immuable_edge(vertices)) {
    return std::nullopt;
  }
  const Point<3> point = split_point(vertices, operation.shape, true);
  std::optional<index_t> snapped;
  for (const index_t v : vertices) {
    const Vector<3> gap{solid_->point(v), point};
    const double length2 = gap.value(0) * gap.value(0) + gap.value(1) * gap.value(1) +
                           gap.value(2) * gap.value(2);
    // Distance is measured directly here, not with inexact_equal() as for facets and tetrahedra. A
    // mode 0 offset is at most 4.5e-7 times the square root of 3, about 7.8e-7, and snaps; a
    // sliver point at 3e-6 does not.
    if (!snapped && std::sqrt(length2) < 1e-6) {
      snapped = v;
    }
  }
  Attempt attempt;
  if (!snapped) {
    if (!is_split_edge_valid(*solid_, edge, point)) {
      return std::nullopt;
    }
    ExpectedTetrahedra expected{*solid_};
    expected.add_all(tetrahedra_after_split_edge(*solid_, edge, point).tetrahedra);
    attempt.expected_created = expected.take();
    attempt.records_replacements = true;
  }
  attempt.description = absl::StrCat("edge ", edge_text(vertices), snapped ? " snapping" : "");
  attempt.apply = [this, edge, point, snapped] {
    const SplitEdgeInfo info = modifier_->insert_point_on_edge(edge, point);
    if (snapped && (info.vertex != *snapped || !info.first_tetrahedra.empty())) {
      return absl::StrCat("expected a snap onto vertex ", *snapped, ", got vertex ", info.vertex);
    }
    return std::string{};
  };
  return attempt;
}

// ---- Constrained operations ----

std::optional<Attempt> StressRun::Impl::constrained_collapse_edge(const PolyhedronFacetEdge& edge) {
  const std::array<index_t, 2> w = solid_->polyhedron_facet_edge_vertices(edge);
  // The result is a bit mask with one bit per direction, so both, one or neither may be allowed.
  const std::uint32_t allowed = allowed_collapse_edge_by_constraints(
      constrained_->modifiable_solid(), edge, constrained_->constraints());
  // Prefer moving e0 onto e1; the other direction when only it is allowed.
  std::optional<ConstraintModifier::OrientedEdgeVertices> oriented;
  for (const std::size_t from : {0, 1}) {
    const std::uint32_t bit = from == 0 ? COLLAPSE_E0_ONTO_E1_ALLOWED : COLLAPSE_E1_ONTO_E0_ALLOWED;
    // A direction needs both its constraint bit and a valid geometry. If moving e0 onto e1 is
    // allowed but would give an invalid mesh, the loop still goes on to try e1 onto e0.
    if (!oriented && (allowed & bit) != 0 &&
        is_collapse_edge_valid(*solid_, edge, solid_->point(w[1 - from]))) {
      oriented = ConstraintModifier::OrientedEdgeVertices{w[from], w[1 - from]};
    }
  }
  if (!oriented) {
    return std::nullopt;
  }
  const Point<3> point = solid_->point(oriented->to);
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_collapse_edge(*solid_, edge, point).tetrahedra);
  attempt.expected_created = expected.take();
  // Only the `from` end moves, since the collapse point is exactly where `to` stands.
  attempt.volume_holds = !moves_border_vertex(oriented->from, point);
  attempt.description = absl::StrCat("edge ", edge_text(w), " from ", oriented->from);
  const ConstraintModifier::OrientedEdgeVertices orientation = *oriented;
  attempt.apply = [this, edge, orientation] {
    const ConstraintCollapseInfo info = constrained_->collapse_edge(edge, orientation);
    // Compares exact positions and not ids, so the record may name the merged vertex by another id
    // as long as it stands at the place of `to`.
    if (solid_->point(info.vertex) != solid_->point(orientation.to)) {
      return std::string{"the collapsed vertex is not where `to` stood"};
    }
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::constrained_swap_edge(const PolyhedronFacetEdge& edge,
                                                              const Operation& operation) {
  const std::array<index_t, 2> vertices = solid_->polyhedron_facet_edge_vertices(edge);
  const EdgeOneRing ring = internal::one_ring_vertices(*solid_, vertices,
                                                       solid_->polyhedra_around_edge(edge));
  if (ring.vertices.empty()) {
    return std::nullopt;
  }
  const index_t apex = ring.vertices[rest_of(operation.choice) % ring.vertices.size()];
  // Computed once on the untouched mesh, then used for the constraint test and handed to the swap
  // itself, so both work with the same answer. It is optional and is passed on even when empty.
  const std::optional<SolidEdgeTShape> tshape = edge_tshape_apex(*solid_, edge);
  // Constraints and geometry are independent conditions and both must accept the swap. The
  // geometric predicate is not evaluated when the constraints already refuse.
  if (!is_swap_edge_allowed_by_constraints(constrained_->modifiable_solid(), edge, apex, tshape,
                                           constrained_->constraints()) ||
      !is_swap_edge_valid(*solid_, edge, apex)) {
    return std::nullopt;
  }
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_swap_edge(*solid_, edge, apex).tetrahedra);
  attempt.expected_created = expected.take();
  attempt.volume_holds = is_inner_edge(vertices, edge.polyhedron_facet.polyhedron_id);
  attempt.description = absl::StrCat("edge ", edge_text(vertices), " apex ", apex);
  attempt.apply = [this, edge, apex, tshape] {
    constrained_->swap_edge(edge, apex, tshape);
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::constrained_swap_facet(const PolyhedronFacet& facet) {
  const std::optional<PolyhedronVertex> tshape = facet_tshape_apex(*solid_, facet);
  // Same pairing as for the edge swap: the constraint test and the later call get the same T-shape
  // result, and the prediction is made only once both tests pass.
  if (!is_swap_facet_allowed_by_constraints(constrained_->modifiable_solid(), facet, tshape,
                                            constrained_->constraints()) ||
      !is_swap_facet_valid(*solid_, facet)) {
    return std::nullopt;
  }
  Attempt attempt;
  ExpectedTetrahedra expected{*solid_};
  expected.add_all(tetrahedra_after_swap_facet(*solid_, facet).tetrahedra);
  attempt.expected_created = expected.take();
  attempt.description = absl::StrCat("facet ", vertices_text(solid_->polyhedron_facet_vertices(facet)));
  attempt.apply = [this, facet, tshape] {
    constrained_->swap_facet(facet, tshape);
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::constrained_split_collapse_edge(
    const PolyhedronFacetEdge& edge, const Operation& operation) {
  const std::array<index_t, 2> vertices = solid_->polyhedron_facet_edge_vertices(edge);
  const EdgeOneRing ring = internal::one_ring_vertices(*solid_, vertices,
                                                       solid_->polyhedra_around_edge(edge));
  if (ring.vertices.empty()) {
    return std::nullopt;
  }
  const index_t apex = ring.vertices[rest_of(operation.choice) % ring.vertices.size()];
  const std::optional<SolidEdgeTShape> tshape = edge_tshape_apex(*solid_, edge);
  // The answer has two parts: whether the operation may run at all, and whether the apex may move
  // while it does. The second part limits the choice of point below.
  const AllowedByConstraints allowed = allowed_split_collapse_edge_by_constraints(
      constrained_->modifiable_solid(), edge, apex, tshape, constrained_->constraints());
  if (!allowed.is_allowed()) {
    return std::nullopt;
  }
  // A held apex keeps its place: only a free one goes to the given point.
  ShapeDraw draw{operation.shape};
  // For a held apex the right-hand side is not evaluated, so no value is drawn for it and the
  // following draws start one step earlier in the stream.
  const bool own_point = !allowed.is_apex_free() || draw.bits() % 2 == 0;
  const Point<3> on_edge =
      lerp(solid_->point(vertices[0]), solid_->point(vertices[1]), draw.uniform(0.2, 0.8));
  const Point<3> point =
      own_point ? solid_->point(apex) : lerp(solid_->point(apex), on_edge, draw.uniform(0.1, 1.0));
  ExpectedTetrahedra expected{*solid_};
  if (own_point) {
    if (!is_split_collapse_edge_valid(*solid_, edge, apex)) {
      return std::nullopt;
    }
    expected.add_all(tetrahedra_after_split_collapse_edge(*solid_, edge, apex).tetrahedra);
  } else {
    if (!is_split_collapse_edge_valid(*solid_, edge, apex, point)) {
      return std::nullopt;
    }
    const auto after = tetrahedra_after_split_collapse_edge(*solid_, edge, apex, point);
    expected.add_all(after.tetrahedra);
    expected.add_all(after.modified_tetrahedra);
  }
  Attempt attempt;
  attempt.expected_created = expected.take();
  // A held apex is not moved, so the prediction then rests on the edge alone being inside the
  // mesh.
  attempt.volume_holds =
      is_inner_edge(vertices, edge.polyhedron_facet.polyhedron_id) && !moves_border_vertex(apex, point);
  attempt.description = absl::StrCat("edge ", edge_text(vertices), " apex ", apex,
                                     own_point ? ", apex point" : ", given point");
  attempt.apply = [this, edge, apex, point, own_point, tshape] {
    if (own_point) {
      constrained_->split_collapse_edge(edge, apex, tshape);
    } else {
      constrained_->split_collapse_edge(edge, apex, point, tshape);
    }
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::constrained_split_collapse_facet(
    const PolyhedronFacet& facet, const Operation& operation) {
  const std::optional<PolyhedronVertex> tshape = facet_tshape_apex(*solid_, facet);
  const AllowedByConstraints allowed = allowed_split_collapse_facet_by_constraints(
      constrained_->modifiable_solid(), facet, tshape, constrained_->constraints());
  if (!allowed.is_allowed()) {
    return std::nullopt;
  }
  const index_t apex = solid_->polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
  const auto vertices = solid_->polyhedron_facet_vertices(facet);
  ShapeDraw draw{operation.shape};
  // As for the edge version, a held apex forces the overload without a point; a free one picks
  // either overload with equal chance.
  const bool own_point = !allowed.is_apex_free() || draw.bits() % 2 == 0;
  const Point<3> on_facet = split_point(vertices, draw.bits(), false, false);
  const Point<3> point =
      own_point ? solid_->point(apex) : lerp(solid_->point(apex), on_facet, draw.uniform(0.1, 1.0));
  ExpectedTetrahedra expected{*solid_};
  if (own_point) {
    if (!is_split_collapse_facet_valid(*solid_, facet)) {
      return std::nullopt;
    }
    expected.add_all(tetrahedra_after_split_collapse_facet(*solid_, facet).tetrahedra);
  } else {
    if (!is_split_collapse_facet_valid(*solid_, facet, point)) {
      return std::nullopt;
    }
    // With a given point the apex moves, so the reshaped tetrahedra around it are part of the
    // prediction along with the new ones.
    const auto after = tetrahedra_after_split_collapse_facet(*solid_, facet, point);
    expected.add_all(after.tetrahedra);
    expected.add_all(after.modified_tetrahedra);
  }
  Attempt attempt;
  attempt.expected_created = expected.take();
  attempt.volume_holds = !moves_border_vertex(apex, point);
  attempt.description = absl::StrCat("facet ", vertices_text(vertices), " apex ", apex,
                                     own_point ? ", apex point" : ", given point");
  attempt.apply = [this, facet, point, own_point, tshape] {
    if (own_point) {
      constrained_->split_collapse_facet(facet, tshape);
    } else {
      constrained_->split_collapse_facet(facet, point, tshape);
    }
    return std::string{};
  };
  return attempt;
}

std::optional<Attempt> StressRun::Impl::constrained_split_split_collapse(
    index_t t, const Operation& operation) {
  // The kind stored in the operation tells the shared builder to go through the constrained
  // modifier, so passing the operation on unchanged is enough.
  return split_split_collapse(t, operation);
}

}  // namespace talvo::stress
