#include "talvo/modifier_solid/one_ring.h"

#include <algorithm>
#include <optional>

#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo {
namespace {

// The vertices of a tetrahedron other than the two edge vertices, in local order. A valid
// tetrahedron around the edge has exactly two; a degenerate one may have fewer distinct ones.
absl::InlinedVector<index_t, 4> vertices_off_edge(const TetrahedralSolid<3>& solid,
                                                 index_t tetrahedron,
                                                 const std::array<index_t, 2>& edge) {
  absl::InlinedVector<index_t, 4> result;
  for (const index_t vertex : solid.polyhedron_vertices(tetrahedron)) {
    if (vertex != edge[0] && vertex != edge[1]) {
      result.push_back(vertex);
    }
  }
  return result;
}

bool holds(const absl::InlinedVector<index_t, 4>& vertices, index_t vertex) {
  return std::find(vertices.begin(), vertices.end(), vertex) != vertices.end();
}

// Grows the ring from the first tetrahedron's facet through the edge, one tetrahedron at a
// time, at whichever end the next tetrahedron touches. The around list turns one way until the
// border and then restarts from the first tetrahedron in the other direction, so the growth
// switches ends once, at the first tetrahedron that no longer touches the growing end.
class OneRingPropagation {
 public:
  OneRingPropagation(const TetrahedralSolid<3>& solid, const std::array<index_t, 2>& edge,
                     const absl::InlinedVector<index_t, 10>& around)
      : solid_(solid),
        edge_(edge),
        around_(around),
        // Every tetrahedron adds at most one vertex at one end, so the ring fits in one buffer
        // started in its middle: no allocation for usual rings.
        buffer_(2 * around.size() + 2, NO_ID),
        front_(around.size() + 1),
        back_(around.size() + 1) {}

  EdgeOneRing run() {
    seed();
    Side side = initial_side();
    bool switched = false;
    for (std::size_t i = 1; i < around_.size(); ++i) {
      const absl::InlinedVector<index_t, 4> others = vertices_off_edge(solid_, around_[i], edge_);
      if (!holds(others, end(side))) {
        if (switched) {
          continue;
        }
        switched = true;
        side = opposite(side);
        if (!holds(others, end(side))) {
          continue;
        }
      }
      push(side, next_vertex(others, end(side)));
    }
    return finish();
  }

 private:
  enum class Side { front, back };

  static Side opposite(Side side) { return side == Side::front ? Side::back : Side::front; }

  index_t end(Side side) const { return side == Side::front ? buffer_[front_] : buffer_[back_ - 1]; }

  void push(Side side, index_t vertex) {
    if (side == Side::front) {
      buffer_[--front_] = vertex;
    } else {
      buffer_[back_++] = vertex;
    }
  }

  // The first tetrahedron's facet opposite e1 holds e0 and two ring vertices; they start the
  // ring in the facet's orientation, read from e0.
  void seed() {
    const index_t first = around_[0];
    const local_index_t opposite_e1 = solid_.vertex_in_polyhedron(first, edge_[1]).value();
    const auto facet_vertices = solid_.polyhedron_facet_vertices({first, opposite_e1});
    const std::size_t k = static_cast<std::size_t>(
        std::find(facet_vertices.begin(), facet_vertices.end(), edge_[0]) - facet_vertices.begin());
    push(Side::back, facet_vertices[(k + 1) % 3]);
    push(Side::back, facet_vertices[(k + 2) % 3]);
  }

  // The second tetrahedron shares one facet through the edge with the first one, hence one of
  // the two seed vertices: that end is where the ring grows first.
  Side initial_side() const {
    std::optional<Side> side;
    for (const index_t vertex : vertices_off_edge(solid_, around_[1], edge_)) {
      if (vertex == end(Side::back)) {
        side = Side::back;
        break;
      }
      if (vertex == end(Side::front)) {
        side = Side::front;
        break;
      }
    }
    return side.value();
  }

  // The ring vertex that follows `anchor` in a tetrahedron holding it: its other vertex off the
  // edge (the last one, should the tetrahedron be degenerate).
  index_t next_vertex(const absl::InlinedVector<index_t, 4>& others, index_t anchor) const {
    index_t next = NO_ID;
    for (const index_t vertex : others) {
      if (vertex != anchor) {
        next = vertex;
      }
    }
    if (next == NO_ID) {
      throw TalvoCommonModifierSolidException(solid_.edge_barycenter(edge_),
                                              ExceptionType::internal,
                                              "[OneRingPropagation] next vertex should not be no_id");
    }
    return next;
  }

  EdgeOneRing finish() const {
    std::size_t back = back_;
    bool closed = false;
    // A closed walk comes back to its first vertex, which the ring must not repeat.
    if (back - front_ > 1 && buffer_[front_] == buffer_[back - 1]) {
      --back;
      closed = true;
    }
    EdgeOneRing ring{closed, absl::FixedArray<index_t>(buffer_.begin() + front_,
                                                       buffer_.begin() + back)};
    return ring;
  }

  const TetrahedralSolid<3>& solid_;
  const std::array<index_t, 2>& edge_;
  const absl::InlinedVector<index_t, 10>& around_;
  absl::FixedArray<index_t> buffer_;
  std::size_t front_;
  std::size_t back_;
};

}  // namespace

namespace internal {

EdgeOneRing one_ring_vertices(const TetrahedralSolid<3>& solid, const std::array<index_t, 2>& edge,
                              const absl::InlinedVector<index_t, 10>& tetrahedra_around) {
  if (tetrahedra_around.empty()) {
    return EdgeOneRing{};
  }
  if (tetrahedra_around.size() == 1) {
    const absl::InlinedVector<index_t, 4> others =
        vertices_off_edge(solid, tetrahedra_around[0], edge);
    return EdgeOneRing{false, absl::FixedArray<index_t>(others.begin(), others.end())};
  }
  return OneRingPropagation{solid, edge, tetrahedra_around}.run();
}

absl::InlinedVector<index_t, 10> unordered_one_ring_vertices(
    const TetrahedralSolid<3>& solid, const std::array<index_t, 2>& edge,
    const absl::InlinedVector<index_t, 10>& tetrahedra_around) {
  absl::InlinedVector<index_t, 10> ring;
  for (const index_t tetrahedron : tetrahedra_around) {
    for (const index_t vertex : solid.polyhedron_vertices(tetrahedron)) {
      if (vertex != edge[0] && vertex != edge[1] &&
          std::find(ring.begin(), ring.end(), vertex) == ring.end()) {
        ring.push_back(vertex);
      }
    }
  }
  return ring;
}

void rotate_one_ring_from_apex(absl::FixedArray<index_t>& ring, index_t apex) {
  const auto position = std::find(ring.begin(), ring.end(), apex);
  if (position != ring.end()) {
    std::rotate(ring.begin(), position, ring.end());
  }
}

std::vector<index_t> intersect_one_ring_vertices(const SolidMesh<3>& mesh, index_t first,
                                                 index_t second) {
  auto first_neighbours = mesh.vertices_around_vertex(first);
  std::sort(first_neighbours.begin(), first_neighbours.end());
  std::vector<index_t> common;
  for (const index_t vertex : mesh.vertices_around_vertex(second)) {
    if (std::binary_search(first_neighbours.begin(), first_neighbours.end(), vertex)) {
      common.push_back(vertex);
    }
  }
  return common;
}

}  // namespace internal
}  // namespace talvo
