#include "talvo/cutter_solid/cut_along_path.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include "mapping_composition.h"
#include "talvo/cutter_solid/solid_path.h"
#include "talvo/cutter_solid/solid_path_finder.h"
#include "talvo/modifier_common/vertex_mappings.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

using Sources = absl::InlinedVector<index_t, 1>;

[[noreturn]] void throw_data_error(const std::string& message, std::any data = nullptr) {
  throw TalvoCommonCutterSolidException(std::move(data), ExceptionType::data, message);
}

// What the cut knows of one edge it touched.
struct EdgeRecord {
  enum Kind : std::uint32_t { PATH = 0, TOUCHED = 1 };

  index_t edge{NO_ID};
  Sources sources;
  std::uint32_t kind{TOUCHED};
  bool same_orientation{false};
  // Erased records stay in place, so the others keep their order, and still link their edge to
  // its sources when the lists are composed.
  bool erased{false};
};

// Edge -> record, in first-insertion order; a record erased then inserted again goes last.
class EdgeRecords {
 public:
  EdgeRecord* find(index_t edge) {
    const auto it = slot_of_.find(edge);
    return it == slot_of_.end() ? nullptr : &records_[it->second];
  }

  // The record of `edge`, appended with these values when it has none.
  EdgeRecord& find_or_insert(index_t edge, Sources sources, std::uint32_t kind,
                             bool same_orientation) {
    const auto [it, inserted] = slot_of_.try_emplace(edge, static_cast<index_t>(records_.size()));
    if (inserted) {
      records_.push_back({edge, std::move(sources), kind, same_orientation, false});
    }
    return records_[it->second];
  }

  // Takes the record of `edge` out of the map; returns it (empty when there was none).
  std::optional<EdgeRecord> erase(index_t edge) {
    const auto it = slot_of_.find(edge);
    if (it == slot_of_.end()) {
      return std::nullopt;
    }
    EdgeRecord& record = records_[it->second];
    slot_of_.erase(it);
    record.erased = true;
    return record;
  }

  // Every record ever made, erased ones included, in insertion order.
  std::vector<EdgeRecord>& all() { return records_; }

 private:
  std::vector<EdgeRecord> records_;
  absl::flat_hash_map<index_t, index_t> slot_of_;
};

bool is_known_kind(const SolidPath& path) {
  return path.is_vertex() || path.is_edge() || path.is_facet();
}

// Checks what both overloads need of the solid and the modifier.
void check_solid_and_modifier(const TetrahedralSolid<3>& solid,
                              const TetrahedralSolidModifier& modifier) {
  if (&modifier.solid() != &solid) {
    throw_data_error("[cut_along_path] Given modifier is not built on the given solid");
  }
  if (!solid.are_edges_enabled()) {
    // Every vertex pair would read as "no edge between them".
    throw_data_error("[cut_along_path] The edge store of the given solid is not enabled");
  }
}

void check_vertex(const TetrahedralSolid<3>& solid, index_t vertex) {
  if (vertex >= solid.nb_vertices()) {
    throw_data_error("[cut_along_path] Given vertex does not exist");
  }
}

// Makes the solid conformal to the crossings of one cut path (see cut_along_path.h).
class CutAlongPath3D {
 public:
  CutAlongPath3D(const TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier,
                 absl::Span<const GeometricSolidPath> paths)
      : solid_(solid), modifier_(modifier), paths_(paths) {}

  CutAlongPathInfo perform_cuts() {
    check_paths();
    keep_distinct_crossings();
    const index_t n = static_cast<index_t>(crossings_.size());
    CutAlongPathInfo& info = exception_.info;
    if (n == 1) {
      info.vertices.push_back({crossings_[0].path.vertex, {crossings_[0].path.vertex}});
      return info;
    }
    info.vertices.assign(n, MultiMapping<index_t>{NO_ID, {NO_ID}});
    if (n > 2) {
      perform_facet_splits();
      perform_edge_splits();
    }
    perform_vertex_path_splits();
    if (n == 2 && !exception_.missing_edges.empty()) {
      throw TalvoCommonCutterSolidException(
          solid_.point(crossings_[0].path.vertex), ExceptionType::data,
          "[CutAlongPath::perform_cuts] Only two path splits but no edge exists between begin "
          "and end");
    }
    CutAlongPathInfo result = finalize();
    if (!exception_.facet_split_failures.empty() || !exception_.edge_split_failures.empty() ||
        !exception_.missing_edges.empty()) {
      throw exception_;
    }
    return result;
  }

 private:
  // Everything the cut reads of its input, checked before the first change.
  void check_paths() const {
    if (paths_.empty()) {
      throw_data_error("[cut_along_path] Given path is empty");
    }
    check_solid_and_modifier(solid_, modifier_);
    for (const GeometricSolidPath& crossing : paths_) {
      const SolidPath& path = crossing.path;
      if (!is_known_kind(path)) {
        throw_data_error(
            "[cut_along_path] Given path split is neither a vertex, an edge nor a facet",
            crossing.point);
      }
      if (path.is_vertex()) {
        check_vertex(solid_, path.vertex);
      } else if (path.facet.polyhedron_id >= solid_.nb_polyhedra() || path.facet.facet_id >= 4) {
        throw_data_error("[cut_along_path] Given facet does not exist", crossing.point);
      }
    }
    if (!paths_.front().path.is_vertex()) {
      throw_data_error(
          "[CutAlongPath3D::perform_vertex_path_splits] First path split should be a vertex "
          "(should be begin)");
    }
    if (!paths_.back().path.is_vertex()) {
      throw_data_error(
          "[CutAlongPath3D::perform_vertex_path_splits] Last path split should be a vertex "
          "(should be end)");
    }
  }

  // A crossing naming the same mesh element as the one before it would leave an unfilled entry
  // between two splits: only the first of such a run is kept.
  void keep_distinct_crossings() {
    crossings_.reserve(paths_.size());
    for (const GeometricSolidPath& crossing : paths_) {
      if (crossings_.empty() || !crossing.path.are_same_paths(solid_, crossings_.back().path)) {
        crossings_.push_back(crossing);
      }
    }
    // A run of the end vertex merged into the begin vertex leaves one crossing; a run at the end
    // keeps its first entry, which is a vertex as well.
  }

  // The facet now holding the triangle of `facet`: itself while its tetrahedron is active, else
  // the facet with the same vertices in the current mesh (an earlier split replaced the
  // tetrahedron, or the caller named a replaced one).
  std::optional<PolyhedronFacet> current_facet(const PolyhedronFacet& facet) const {
    if (modifier_.is_tetrahedron_active(facet.polyhedron_id)) {
      return facet;
    }
    const PolyhedronFacetVertices vertices = solid_.polyhedron_facet_vertices(facet);
    return solid_.polyhedron_facet_from_vertices(vertices);
  }

  std::optional<PolyhedronFacetEdge> current_edge(const PolyhedronFacetEdge& edge) const {
    if (modifier_.is_tetrahedron_active(edge.polyhedron_facet.polyhedron_id)) {
      return edge;
    }
    return solid_.polyhedron_facet_edge_from_vertices(solid_.polyhedron_facet_edge_vertices(edge));
  }

  // From the last crossing to the first, so the walk's records of the crossings still to come
  // are not disturbed by the vertices already inserted behind them.
  void perform_facet_splits() {
    CutAlongPathInfo& info = exception_.info;
    for (index_t i = static_cast<index_t>(crossings_.size()); i-- > 0;) {
      const GeometricSolidPath& crossing = crossings_[i];
      if (!crossing.path.is_facet()) {
        continue;
      }
      const std::optional<PolyhedronFacet> facet = current_facet(crossing.path.facet);
      if (!facet || !is_split_facet_valid(solid_, *facet, crossing.point)) {
        exception_.facet_split_failures.push_back(
            {i, crossing.point, facet.value_or(crossing.path.facet)});
        continue;
      }
      const SplitFacetInfo split = modifier_.split_facet(*facet, crossing.point);
      info.vertices[i] = {split.vertex, {NO_ID}};
      info.tetrahedra.insert(info.tetrahedra.end(), split.tetrahedra.begin(),
                             split.tetrahedra.end());
      for (const Mapping<index_t>& facet_mapping : split.facets) {
        info.facets.push_back({facet_mapping.new_element, {facet_mapping.old_element}});
      }
      for (const Mapping<index_t>& edge_mapping : split.edges) {
        record_replacement_edge(edge_mapping);
      }
    }
  }

  void perform_edge_splits() {
    CutAlongPathInfo& info = exception_.info;
    for (index_t i = static_cast<index_t>(crossings_.size()); i-- > 0;) {
      const GeometricSolidPath& crossing = crossings_[i];
      if (!crossing.path.is_edge()) {
        continue;
      }
      const PolyhedronFacetEdge given{crossing.path.facet, crossing.path.get_edge_index()};
      const std::optional<PolyhedronFacetEdge> edge = current_edge(given);
      if (!edge || !is_split_edge_valid(solid_, *edge, crossing.point)) {
        exception_.edge_split_failures.push_back({i, crossing.point, edge.value_or(given)});
        continue;
      }
      const SplitEdgeInfo split = modifier_.split_edge(*edge, crossing.point);
      info.vertices[i] = {split.vertex, {NO_ID}};
      for (const auto* tetrahedra : {&split.first_tetrahedra, &split.second_tetrahedra}) {
        info.tetrahedra.insert(info.tetrahedra.end(), tetrahedra->begin(), tetrahedra->end());
      }
      for (const auto* facets : {&split.first_facets, &split.second_facets, &split.middle_facets}) {
        for (const Mapping<index_t>& facet_mapping : *facets) {
          info.facets.push_back({facet_mapping.new_element, {facet_mapping.old_element}});
        }
      }
      for (const auto* edges : {&split.first_edges, &split.second_edges, &split.middle_edges}) {
        for (const Mapping<index_t>& edge_mapping : *edges) {
          record_replacement_edge(edge_mapping);
        }
      }
    }
  }

  // An existing record keeps its place, sources and orientation; a path edge stays one.
  void record_replacement_edge(const Mapping<index_t>& mapping) {
    EdgeRecord& record = edge_records_.find_or_insert(mapping.new_element, {mapping.old_element},
                                                      EdgeRecord::TOUCHED, false);
    if (record.kind != EdgeRecord::PATH) {
      record.kind = EdgeRecord::TOUCHED;
    }
  }

  // The edge joining a and b in the active mesh: the edge store keeps edges that no active
  // tetrahedron holds any more (until the next clean), so a store hit alone proves nothing.
  std::optional<index_t> live_edge(index_t a, index_t b) const {
    const std::optional<index_t> edge = solid_.edges().edge_from_vertices({a, b});
    if (!edge || !solid_.polyhedron_around_edge({a, b})) {
      return std::nullopt;
    }
    return edge;
  }

  bool is_live_edge(index_t edge) const {
    const std::array<index_t, 2>& vertices = solid_.edges().edge_vertices(edge);
    return solid_.polyhedron_around_edge(vertices).has_value();
  }

  // The vertex crossings take their place, then every pair of consecutive known vertices must
  // be joined by an edge: the edges the cut runs along.
  void perform_vertex_path_splits() {
    CutAlongPathInfo& info = exception_.info;
    for (index_t i = 0; i < crossings_.size(); ++i) {
      if (crossings_[i].path.is_vertex()) {
        info.vertices[i] = {crossings_[i].path.vertex, {crossings_[i].path.vertex}};
      }
    }
    for (index_t i = 1; i < crossings_.size(); ++i) {
      const index_t a = info.vertices[i - 1].new_element;
      const index_t b = info.vertices[i].new_element;
      if (a == NO_ID || b == NO_ID) {
        continue;
      }
      const std::optional<index_t> edge = live_edge(a, b);
      if (!edge) {
        exception_.missing_edges.push_back({a, b});
        continue;
      }
      const bool same_orientation = solid_.edges().edge_vertices(*edge)[0] == a;
      const bool found_in_place =
          crossings_[i - 1].path.is_vertex() && crossings_[i].path.is_vertex();
      EdgeRecord& record = edge_records_.find_or_insert(
          *edge, {found_in_place ? *edge : NO_ID}, EdgeRecord::PATH, same_orientation);
      record.kind = EdgeRecord::PATH;
      record.same_orientation = same_orientation;
    }
  }

  CutAlongPathInfo finalize() {
    CutAlongPathInfo& info = exception_.info;
    const auto [collapse_refused, collapsed_vertices] = collapse_degenerate_edges();
    if (!collapsed_vertices.empty()) {
      remove_loops();
      drop_dead_edge_records();
    }

    internal::compose_mappings(info.facets);
    info.facets.erase(std::remove_if(info.facets.begin(), info.facets.end(),
                                     [&](const MultiMapping<index_t>& facet) {
                                       return !modifier_.is_facet_active(facet.new_element);
                                     }),
                      info.facets.end());
    internal::compose_mappings(info.tetrahedra);
    info.tetrahedra.erase(std::remove_if(info.tetrahedra.begin(), info.tetrahedra.end(),
                                         [&](const Mapping<index_t>& tetrahedron) {
                                           return !modifier_.is_tetrahedron_active(
                                               tetrahedron.new_element);
                                         }),
                          info.tetrahedra.end());

    // Path edges and the other edges are composed together: a path edge may come from an edge
    // an earlier split of this cut created.
    std::vector<EdgeRecord>& records = edge_records_.all();
    internal::compose_source_lists(
        absl::MakeSpan(records), [](const EdgeRecord& record) { return record.edge; },
        [](EdgeRecord& record) -> Sources& { return record.sources; });
    for (const EdgeRecord& record : records) {
      if (record.erased) {
        continue;
      }
      if (record.kind == EdgeRecord::PATH) {
        info.path_edges.push_back({record.edge, record.sources, record.same_orientation});
      } else {
        info.edges.push_back({record.edge, record.sources});
      }
    }

    if (collapse_refused) {
      const auto is_degenerate = [&](index_t edge) {
        const std::array<index_t, 2>& vertices = solid_.edges().edge_vertices(edge);
        return solid_.point(vertices[0]).inexact_equal(solid_.point(vertices[1]));
      };
      for (const MultiMapping<index_t>& edge : info.edges) {
        if (is_degenerate(edge.new_element)) {
          info.degenerate_edges.push_back(edge.new_element);
        }
      }
      for (const CutPathEdge& edge : info.path_edges) {
        if (is_degenerate(edge.edge)) {
          info.degenerate_edges.push_back(edge.edge);
        }
      }
    }
    return info;
  }

  // Collapses the recorded edges whose two ends coincide, pass after pass (the edges of one pass
  // share no vertex), until a pass finds none or refuses one. Returns whether a collapse was
  // refused and the vertices of the collapsed edges.
  std::pair<bool, std::vector<index_t>> collapse_degenerate_edges() {
    std::vector<index_t> collapsed_vertices;
    std::vector<index_t> candidates;
    absl::flat_hash_set<index_t> taken;
    while (true) {
      candidates.clear();
      taken.clear();
      for (const EdgeRecord& record : edge_records_.all()) {
        if (record.erased) {
          continue;
        }
        const std::array<index_t, 2>& vertices = solid_.edges().edge_vertices(record.edge);
        if (taken.contains(vertices[0]) || taken.contains(vertices[1]) ||
            !solid_.point(vertices[0]).inexact_equal(solid_.point(vertices[1]))) {
          continue;
        }
        candidates.push_back(record.edge);
        taken.insert(vertices[0]);
        taken.insert(vertices[1]);
      }
      if (candidates.empty()) {
        return {false, collapsed_vertices};
      }
      bool refused = false;
      for (const index_t edge : candidates) {
        if (edge_records_.find(edge) == nullptr) {
          continue;  // merged into another record by a collapse of this pass
        }
        if (!is_live_edge(edge)) {
          // Gone with an earlier collapse: it is no longer part of the cut.
          edge_records_.erase(edge);
          continue;
        }
        const std::array<index_t, 2> vertices = solid_.edges().edge_vertices(edge);
        std::optional<Point<3>> point;
        if (is_collapse_edge_valid(solid_, edge, static_cast<unsigned char>(0))) {
          point = solid_.point(vertices[0]);
        } else if (is_collapse_edge_valid(solid_, edge, static_cast<unsigned char>(1))) {
          point = solid_.point(vertices[1]);
        } else {
          refused = true;
          continue;
        }
        const CollapseEdgeInfo collapse = modifier_.collapse_edge(edge, *point);
        record_collapse(edge, collapse);
        collapsed_vertices.push_back(vertices[0]);
        collapsed_vertices.push_back(vertices[1]);
      }
      if (refused) {
        return {true, collapsed_vertices};
      }
    }
  }

  void record_collapse(index_t collapsed_edge, const CollapseEdgeInfo& collapse) {
    CutAlongPathInfo& info = exception_.info;
    update_vertex_mappings(info.vertices, collapse.vertex);
    info.facets.insert(info.facets.end(), collapse.facets.begin(), collapse.facets.end());
    // The collapsed edge became the new vertex.
    edge_records_.erase(collapsed_edge);
    for (const MultiMapping<index_t>& edge : collapse.edges) {
      move_edge_records(edge);
    }
  }

  // The records of the edges a collapse merged go to the edge that replaced them. Every merged
  // edge counts among the new edge's sources: a recorded one through its own sources, any other
  // one (it existed before the cut) as itself.
  void move_edge_records(const MultiMapping<index_t>& merge) {
    Sources sources;
    std::optional<EdgeRecord> path_record;
    for (const index_t old_edge : merge.old_elements) {
      std::optional<EdgeRecord> moved = edge_records_.erase(old_edge);
      if (!moved) {
        sources.push_back(old_edge);
        continue;
      }
      sources.insert(sources.end(), moved->sources.begin(), moved->sources.end());
      if (moved->kind == EdgeRecord::PATH && !path_record) {
        moved->same_orientation = same_old_to_new_orientations(old_edge, merge.new_element,
                                                               moved->same_orientation);
        path_record = std::move(moved);
      }
    }
    EdgeRecord& record =
        edge_records_.find_or_insert(merge.new_element, {}, EdgeRecord::TOUCHED, false);
    record.sources.insert(record.sources.end(), sources.begin(), sources.end());
    if (path_record && record.kind != EdgeRecord::PATH) {
      record.kind = EdgeRecord::PATH;
      record.same_orientation = path_record->same_orientation;
    }
  }

  // The orientation of a record moved from `old_edge` to `new_edge`, which share one vertex:
  // kept when it sits at the same end of both, inverted when at opposite ends.
  bool same_old_to_new_orientations(index_t old_edge, index_t new_edge,
                                    bool same_orientation) const {
    const std::array<index_t, 2>& old_vertices = solid_.edges().edge_vertices(old_edge);
    const std::array<index_t, 2>& new_vertices = solid_.edges().edge_vertices(new_edge);
    if (old_vertices[0] == new_vertices[0] || old_vertices[1] == new_vertices[1]) {
      return same_orientation;
    }
    if (old_vertices[0] == new_vertices[1] || new_vertices[0] == old_vertices[1]) {
      return !same_orientation;
    }
    throw TalvoCommonCutterSolidException(
        nullptr, ExceptionType::internal,
        "[CutAlongPath3D::same_old_to_new_orientations] Edges have no commun vertex");
  }

  // After collapses the path may visit a vertex twice: the entries between two visits go, the
  // later visit stays with the sources of both, and the failure positions follow the surviving
  // entries.
  void remove_loops() {
    std::vector<MultiMapping<index_t>>& vertices = exception_.info.vertices;
    std::vector<bool> dropped(vertices.size(), false);
    absl::flat_hash_map<index_t, index_t> position_of;
    for (index_t i = 0; i < vertices.size(); ++i) {
      const index_t vertex = vertices[i].new_element;
      if (vertex == NO_ID) {
        continue;
      }
      const auto [it, inserted] = position_of.try_emplace(vertex, i);
      if (!inserted) {
        // Both visits are one vertex now: the one kept came from both.
        Sources& sources = vertices[i].old_elements;
        const Sources& earlier = vertices[it->second].old_elements;
        sources.insert(sources.end(), earlier.begin(), earlier.end());
        std::sort(sources.begin(), sources.end());
        sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
        for (index_t j = it->second; j < i; ++j) {
          if (!dropped[j]) {
            dropped[j] = true;
            if (vertices[j].new_element != NO_ID && vertices[j].new_element != vertex) {
              position_of.erase(vertices[j].new_element);
            }
          }
        }
        position_of[vertex] = i;
      }
    }
    std::vector<index_t> new_position(vertices.size(), NO_ID);
    index_t kept = 0;
    for (index_t i = 0; i < vertices.size(); ++i) {
      if (!dropped[i]) {
        new_position[i] = kept;
        vertices[kept++] = std::move(vertices[i]);
      }
    }
    vertices.resize(kept);
    const auto renumber = [&](auto& failures) {
      failures.erase(std::remove_if(failures.begin(), failures.end(),
                                    [&](const auto& failure) {
                                      return new_position[failure.path] == NO_ID;
                                    }),
                     failures.end());
      for (auto& failure : failures) {
        failure.path = new_position[failure.path];
      }
    };
    renumber(exception_.facet_split_failures);
    renumber(exception_.edge_split_failures);
  }

  // Collapses remove edges beyond the ones they report merged (the shell's own edges, say).
  void drop_dead_edge_records() {
    for (EdgeRecord& record : edge_records_.all()) {
      if (!record.erased && !is_live_edge(record.edge)) {
        edge_records_.erase(record.edge);
      }
    }
  }

  const TetrahedralSolid<3>& solid_;
  TetrahedralSolidModifier& modifier_;
  absl::Span<const GeometricSolidPath> paths_;
  // The crossings kept from `paths_`, which `vertices` and the failure positions count.
  std::vector<GeometricSolidPath> crossings_;
  EdgeRecords edge_records_;
  // Built first and filled in place; thrown at the end when anything was refused or is missing.
  CutPathException exception_;
};

}  // namespace

CutPathException::CutPathException()
    : TalvoCommonCutterSolidException(nullptr, ExceptionType::internal,
                                      "Invalid cut to do in cut_along_path") {}

CutPathException::~CutPathException() noexcept = default;

CutAlongPathInfo cut_along_path(const TetrahedralSolid<3>& solid,
                                TetrahedralSolidModifier& modifier,
                                absl::Span<const GeometricSolidPath> paths) {
  return CutAlongPath3D{solid, modifier, paths}.perform_cuts();
}

CutAlongPathInfo cut_along_path(const TetrahedralSolid<3>& solid,
                                TetrahedralSolidModifier& modifier, index_t begin, index_t end) {
  check_solid_and_modifier(solid, modifier);
  check_vertex(solid, begin);
  check_vertex(solid, end);
  const std::optional<std::vector<SolidPath>> path = SolidPathFinder{solid, begin, end}.find_path();
  // No path: std::bad_optional_access, as callers expect.
  const std::vector<GeometricSolidPath> cuts = determine_cuts(solid, path.value());
  return cut_along_path(solid, modifier, cuts);
}

}  // namespace talvo
