/*
 * Builds the records that tell a caller which elements an edge split replaced and by what. One
 * constructor prepares the slots of an edge split's record; the other flattens such a record into
 * the general split record, dropping the distinction between first, second and middle parts.
 */
#include "talvo/modifier_solid/modifier_records.h"

#include <utility>

namespace talvo {
namespace {

void append(absl::InlinedVector<Mapping<index_t>, 4>& to,
            const SplitEdgeInfo::Mappings& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// Each list is joined in the order first, second, middle. A split around 5 tetrahedra, with facets
// enabled, gives 5 + 5 = 10 tetrahedron mappings and 10 + 10 + 5 = 25 facet mappings.
SplitInfo::SplitInfo(SplitEdgeInfo&& edge_split) : vertex(edge_split.vertex) {
  tetrahedra.reserve(edge_split.first_tetrahedra.size() + edge_split.second_tetrahedra.size());
  append(tetrahedra, edge_split.first_tetrahedra);
  append(tetrahedra, edge_split.second_tetrahedra);
  facets.reserve(edge_split.first_facets.size() + edge_split.second_facets.size() +
                 edge_split.middle_facets.size());
  append(facets, edge_split.first_facets);
  append(facets, edge_split.second_facets);
  append(facets, edge_split.middle_facets);
  edges.reserve(edge_split.first_edges.size() + edge_split.second_edges.size() +
                edge_split.middle_edges.size());
  append(edges, edge_split.first_edges);
  append(edges, edge_split.second_edges);
  append(edges, edge_split.middle_edges);
}

// Sizes the lists up front so that they can be filled by position; a slot holds NO_ID on both
// sides until then.
SplitEdgeInfo::SplitEdgeInfo(index_t nb_tetrahedra, bool edges_enabled, bool facets_enabled)
    : first_tetrahedra(nb_tetrahedra, Mapping<index_t>{NO_ID, NO_ID}),
      second_tetrahedra(nb_tetrahedra, Mapping<index_t>{NO_ID, NO_ID}) {
  // With facets disabled the lists stay empty.
  if (facets_enabled) {
    first_facets.assign(2 * nb_tetrahedra, Mapping<index_t>{NO_ID, NO_ID});
    second_facets.assign(2 * nb_tetrahedra, Mapping<index_t>{NO_ID, NO_ID});
    middle_facets.assign(nb_tetrahedra, Mapping<index_t>{NO_ID, NO_ID});
  }
  if (edges_enabled) {
    middle_edges.assign(2 * nb_tetrahedra, Mapping<index_t>{NO_ID, NO_ID});
  }
}

}  // namespace talvo
