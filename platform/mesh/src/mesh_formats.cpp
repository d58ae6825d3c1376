// Choosing a format by extension, the TetGen writer, and moving references between files and
// solids.
#include "talvo/mesh/mesh_formats.h"

#include <absl/strings/ascii.h>
#include <absl/strings/match.h>

#include <string>

#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "text_files.h"

namespace talvo {
namespace {

// The extension comes back in lower case with its dot, so "Cube.MESH" gives ".mesh". A dot before
// the last slash belongs to a directory name: in "run.1/cube" the dot is at 3 and the slash at 5,
// so the result is empty.
std::string lower_extension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return {};
  }
  return absl::AsciiStrToLower(std::string{path.substr(dot)});
}

// "dir/cube.1.node" and "dir/cube.1.ele" both give "dir/cube.1".
std::string_view tetgen_base(std::string_view path) { return path.substr(0, path.rfind('.')); }

}  // namespace

// Throws for an unknown or absent extension. A .msh path maps to 4.1, so gmsh22 is never deduced
// from a path: a caller who wants version 2.2 has to pass that format to write_mesh_file.
MeshFileFormat mesh_file_format(std::string_view path) {
  const std::string extension = lower_extension(path);
  if (extension == ".mesh") return MeshFileFormat::medit;
  if (extension == ".meshb") return MeshFileFormat::medit_binary;
  if (extension == ".msh") return MeshFileFormat::gmsh41;
  if (extension == ".vtu") return MeshFileFormat::vtu;
  if (extension == ".vtk") return MeshFileFormat::legacy_vtk;
  if (extension == ".node" || extension == ".ele") return MeshFileFormat::tetgen;
  detail::throw_mesh_file_error(
      absl::StrCat("[mesh_file_format] ", std::string{path},
                   ": unknown extension (known: .mesh, .meshb, .msh, .vtu, .vtk, .node, .ele)"));
}

// Both Gmsh formats share one reader. The TetGen case leaves the switch and is served by the
// return after it; the base name is passed there, so naming either the .node or the .ele file
// loads the whole set.
ReferencedMeshArrays read_mesh_file(std::string_view path) {
  switch (mesh_file_format(path)) {
    case MeshFileFormat::medit: return read_medit_mesh(path);
    case MeshFileFormat::medit_binary: return read_medit_binary_mesh(path);
    case MeshFileFormat::gmsh41:
    case MeshFileFormat::gmsh22: return read_gmsh_mesh(path);
    case MeshFileFormat::vtu: return read_vtu_mesh(path);
    case MeshFileFormat::legacy_vtk: return read_legacy_vtk_mesh(path);
    case MeshFileFormat::tetgen: break;
  }
  return read_tetgen_mesh(tetgen_base(path));
}

void write_mesh_file(const ReferencedMeshArrays& mesh, std::string_view path) {
  write_mesh_file(mesh, path, mesh_file_format(path));
}

void write_mesh_file(const ReferencedMeshArrays& mesh, std::string_view path,
                     MeshFileFormat format) {
  write_mesh_file(mesh, path, format, MeshWriteOptions{});
}

void write_mesh_file(const ReferencedMeshArrays& mesh, std::string_view path,
                     MeshFileFormat format, const MeshWriteOptions& options) {
  // A binary request for a format without that choice is refused instead of ignored, before any
  // writer runs. medit_binary is let through although its writer takes no flag: it is called the
  // same way with or without the option.
  if (options.binary && format != MeshFileFormat::gmsh41 && format != MeshFileFormat::vtu &&
      format != MeshFileFormat::medit_binary) {
    detail::throw_mesh_file_error(
        absl::StrCat("[write_mesh_file] ", std::string{path},
                     ": no binary form is written for this format (binary: .msh 4.1, .vtu, "
                     ".meshb)"));
  }
  switch (format) {
    case MeshFileFormat::medit: return write_medit_mesh(mesh, path);
    case MeshFileFormat::medit_binary: return write_medit_binary_mesh(mesh, path);
    case MeshFileFormat::gmsh41: return write_gmsh_mesh(mesh, path, "4.1", options.binary);
    // No flag is passed on, because the check above has already refused a binary request for this
    // format.
    case MeshFileFormat::gmsh22: return write_gmsh_mesh(mesh, path, "2.2");
    case MeshFileFormat::vtu: return write_vtu_mesh(mesh, path, options.binary);
    case MeshFileFormat::legacy_vtk: return write_legacy_vtk_mesh(mesh, path);
    case MeshFileFormat::tetgen: return write_tetgen_mesh(mesh, tetgen_base(path));
  }
}

// One base gives three files: "cube.1" becomes cube.1.node, cube.1.ele and cube.1.face. Indices
// start at 0 in memory and at 1 in the files, hence the + 1 on every index written.
// read_tetgen_mesh sees the first point numbered 1 and subtracts it again.
void write_tetgen_mesh(const ReferencedMeshArrays& mesh, std::string_view base) {
  constexpr std::string_view writer_name = "write_tetgen_mesh";
  detail::check_writable(mesh, writer_name);
  {
    detail::TextOutput output{writer_name, absl::StrCat(std::string{base}, ".node")};
    std::ofstream& file = output.stream();
    // Number of points, dimension, then no attributes and no boundary markers, so each line below
    // holds just an index and three coordinates.
    file << mesh.points.size() << " 3 0 0\n";
    for (std::size_t p = 0; p < mesh.points.size(); ++p) {
      const Point<3>& point = mesh.points[p];
      file << p + 1 << ' ' << point.value(0) << ' ' << point.value(1) << ' ' << point.value(2)
           << '\n';
    }
    output.finish();
  }
  {
    detail::TextOutput output{writer_name, absl::StrCat(std::string{base}, ".ele")};
    std::ofstream& file = output.stream();
    // Four nodes per tetrahedron and one attribute, the region. Being a whole number, it is taken
    // back as a region by read_elements.
    file << mesh.tetrahedra.size() << " 4 1\n";
    for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
      const auto& v = mesh.tetrahedra[t];
      file << t + 1 << ' ' << v[0] + 1 << ' ' << v[1] + 1 << ' ' << v[2] + 1 << ' ' << v[3] + 1
           << ' ' << mesh.tetrahedron_regions[t] << '\n';
    }
    output.finish();
  }
  detail::TextOutput output{writer_name, absl::StrCat(std::string{base}, ".face")};
  std::ofstream& file = output.stream();
  // The 1 announces a boundary marker column, which carries the triangle reference.
  file << mesh.triangles.size() << " 1\n";
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    const auto& v = mesh.triangles[t];
    file << t + 1 << ' ' << v[0] + 1 << ' ' << v[1] + 1 << ' ' << v[2] + 1 << ' '
         << mesh.triangle_references[t] << '\n';
  }
  output.finish();
}

// Appends the mesh of the file to whatever `solid` already holds and returns the ids of the two
// int attributes created for it. Both have 0 as their default, so a facet that the file does not
// list keeps reference 0.
SolidReferenceAttributes read_solid(std::string_view path, TetrahedralSolid<3>& solid) {
  ReferencedMeshArrays mesh = read_mesh_file(path);
  // A tetrahedron naming one vertex twice has no facets to glue; refuse it before building.
  for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
    const auto& v = mesh.tetrahedra[t];
    if (v[0] == v[1] || v[0] == v[2] || v[0] == v[3] || v[1] == v[2] || v[1] == v[3] ||
        v[2] == v[3]) {
      detail::throw_mesh_file_error(absl::StrCat("[read_solid] ", std::string{path},
                                                 ": tetrahedron ", t + 1, " names a vertex twice"));
    }
  }
  // Taken before building, as new elements are numbered after the existing ones: with 10 polyhedra
  // already present, tetrahedron 3 of the arrays becomes polyhedron 13.
  const index_t first_polyhedron = solid.nb_polyhedra();
  const index_t first_vertex = solid.nb_vertices();
  build_tetrahedral_solid(TetrahedralMeshArrays{mesh.points, mesh.tetrahedra}, solid);
  // The border attribute and the triangle lookups below both go through solid.facets(), so facets
  // have to be enabled first.
  solid.enable_facets();

  SolidReferenceAttributes attributes;
  AttributeManager& polyhedra = solid.polyhedron_attribute_manager();
  polyhedra.create_attribute<int>(attributes.region, "region", 0, AttributeProperties{true, false});
  const auto regions = polyhedra.find_attribute<int>(attributes.region);
  for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
    regions->set_value(first_polyhedron + static_cast<index_t>(t), mesh.tetrahedron_regions[t]);
  }
  AttributeManager& facets = solid.facets().facet_attribute_manager();
  facets.create_attribute<int>(attributes.border_reference, "border_reference", 0,
                               AttributeProperties{true, false});
  const auto references = facets.find_attribute<int>(attributes.border_reference);
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    // A copy is shifted, not the array itself: the error message below still prints the numbers of
    // the mesh, counted from 1.
    std::array<index_t, 3> vertices = mesh.triangles[t];
    for (index_t& vertex : vertices) {
      vertex += first_vertex;
    }
    // The lookup sorts the three vertices, so a triangle matches its facet in whatever order or
    // orientation the file gives them.
    const std::optional<index_t> facet = solid.facets().facet_from_vertices(vertices);
    if (!facet) {
      detail::throw_mesh_file_error(
          absl::StrCat("[read_solid] ", std::string{path}, ": triangle ", t + 1, " (",
                       mesh.triangles[t][0] + 1, ", ", mesh.triangles[t][1] + 1, ", ",
                       mesh.triangles[t][2] + 1, ") is no facet of a tetrahedron"));
    }
    references->set_value(*facet, mesh.triangle_references[t]);
  }
  return attributes;
}

// The reverse of read_solid. All vertices are copied, even those no kept tetrahedron uses, so
// vertex indices need no renumbering. An empty `is_alive` keeps every polyhedron, and null
// `references` make all regions and references 0.
ReferencedMeshArrays solid_mesh_arrays(const TetrahedralSolid<3>& solid,
                                       const std::function<bool(index_t)>& is_alive,
                                       const SolidReferenceAttributes* references) {
  std::shared_ptr<VariableAttribute<int>> regions;
  std::shared_ptr<VariableAttribute<int>> border_references;
  if (references) {
    regions = solid.polyhedron_attribute_manager().find_attribute<int>(references->region);
    // Without facets `border_references` stays null and each reference below is 0, so inner
    // interfaces are not written.
    if (solid.are_facets_enabled()) {
      border_references = solid.facets().facet_attribute_manager().find_attribute<int>(
          references->border_reference);
    }
  }
  ReferencedMeshArrays mesh;
  mesh.points.reserve(solid.nb_vertices());
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    mesh.points.push_back(solid.point(v));
  }
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (is_alive && !is_alive(t)) {
      continue;
    }
    const PolyhedronVertices v = solid.polyhedron_vertices(t);
    mesh.tetrahedra.push_back({v[0], v[1], v[2], v[3]});
    mesh.tetrahedron_regions.push_back(regions ? regions->value(t) : 0);
    for (local_index_t f = 0; f < 4; ++f) {
      const PolyhedronFacet facet{t, f};
      const std::optional<index_t> across = solid.polyhedron_adjacent(facet);
      const PolyhedronFacetVertices corners = solid.polyhedron_facet_vertices(facet);
      const std::array<index_t, 3> triangle{corners[0], corners[1], corners[2]};
      int reference = 0;
      if (border_references) {
        if (const std::optional<index_t> id = solid.facets().facet_from_vertices(triangle)) {
          reference = border_references->value(*id);
        }
      }
      // Border facets, and once each the inner facets that carry a reference (interfaces).
      if (!across) {
        // Table order faces into the tetrahedron; files expect border normals facing out.
        mesh.triangles.push_back({corners[0], corners[2], corners[1]});
      } else if (reference != 0 && *across > t && (!is_alive || is_alive(*across))) {
        // An inner facet is met from both sides, and the test *across > t keeps the visit from the
        // lower index: between tetrahedra 2 and 5 it is pushed at t = 2 and passed over at t = 5.
        mesh.triangles.push_back(triangle);
      } else {
        // Skips the push below as well, which keeps `triangles` and `triangle_references` the same
        // length.
        continue;
      }
      mesh.triangle_references.push_back(reference);
    }
  }
  return mesh;
}

void write_solid(const TetrahedralSolid<3>& solid, std::string_view path,
                 const std::function<bool(index_t)>& is_alive,
                 const SolidReferenceAttributes* references, const MeshWriteOptions& options) {
  write_mesh_file(solid_mesh_arrays(solid, is_alive, references), path, mesh_file_format(path),
                  options);
}

}  // namespace talvo
