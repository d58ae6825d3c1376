// Binary mesh files: every layout the readers accept (Medit binary versions and byte orders, VTK
// XML inline and appended data with or without zlib, both header widths), written here by small
// independent encoders; damaged binary files refused with the file and the byte offset; and the
// TetGen region and marker files read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "support/mesh_fixtures.h"
#include "support/referenced_mesh_checks.h"
#include "support/temp_files.h"
#include "talvo/basic/exception.h"
#include "talvo/mesh/mesh_formats.h"
#include "talvo/mesh/mesh_io.h"

namespace talvo {
namespace {

using testing::HasSubstr;

std::string temp_path(const std::string& name) { return test::test_temp_path("binary", name); }

std::string write_temp(const std::string& name, const std::string& content) {
  return test::write_test_temp("binary", name, content);
}

// Binary mode keeps line ends untranslated, which the byte offsets used below depend on. A file
// that cannot be opened yields an empty string.
std::string read_bytes(const std::string& path) {
  std::ifstream file{path, std::ios::binary};
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// Two tetrahedra sharing a facet, regions 3 and 4, their six border triangles with references
// 1 to 6, coordinates that need every bit of a double.
ReferencedMeshArrays small_mesh() {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  ReferencedMeshArrays mesh = solid_mesh_arrays(solid);
  mesh.tetrahedron_regions = {3, 4};
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    mesh.triangle_references[t] = static_cast<int>(t) + 1;
  }
  for (Point<3>& point : mesh.points) {
    point = Point<3>{{point.value(0) + 0.1, point.value(1) / 3, point.value(2) - 1e-7}};
  }
  return mesh;
}

using test::expect_same_mesh;

// Bytes of numbers in a chosen byte order.
class Bytes {
 public:
  explicit Bytes(bool big_endian) : big_endian_(big_endian) {}
  // Copies the value's host representation and reverses it for big-endian output, so the same call
  // serves integers, floats and doubles.
  template <typename T>
  void put(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (big_endian_) {  // the tests run on little-endian hosts
      std::reverse(bytes, bytes + sizeof(T));
    }
    data.append(bytes, sizeof(T));
  }
  // Any width other than 8 writes four bytes and narrows the value. The callers pass 4 or 8.
  void put_integer(long long value, int bytes) {
    bytes == 8 ? put<std::int64_t>(value) : put<std::int32_t>(static_cast<std::int32_t>(value));
  }
  std::string data;

 private:
  bool big_endian_;
};

// A binary Medit file of any version and byte order, with a corners section (not kept) between
// the vertices and the triangles.
std::string meshb_file(const ReferencedMeshArrays& mesh, int version, bool big_endian) {
  // Version 4 widens counts, vertex numbers and references to 8 bytes, while file positions are
  // already 8 bytes from version 3 on. The two widths must therefore be kept apart.
  const int integer = version == 4 ? 8 : 4;
  const int position = version >= 3 ? 8 : 4;
  Bytes file{big_endian};
  // The leading 1 tells a reader the byte order: it is stored as 01 00 00 00 in little-endian and
  // 00 00 00 01 in big-endian.
  file.put<std::int32_t>(1);
  file.put<std::int32_t>(version);
  // Positions are computed from the sizes of what each keyword holds.
  const auto keyword = [&](int code, std::size_t body) {
    // The code must be appended first, since the next position counts from the size after it. In
    // version 2 the first keyword starts at byte 8, so the size is 12 and the next keyword is at
    // 12 + 4 + 4 = 20.
    file.put<std::int32_t>(code);
    file.put_integer(static_cast<long long>(file.data.size() + position + body), position);
  };
  keyword(3, 4);
  file.put<std::int32_t>(3);
  // The body is the count plus, per vertex, three coordinates and a reference. For five vertices
  // in version 2 that is 4 + 5 * (24 + 4) = 144 bytes.
  keyword(4, integer + mesh.points.size() * (3 * (version == 1 ? 4 : 8) + integer));
  file.put_integer(static_cast<long long>(mesh.points.size()), integer);
  for (const Point<3>& point : mesh.points) {
    for (int axis = 0; axis < 3; ++axis) {
      version == 1 ? file.put<float>(static_cast<float>(point.value(axis)))
                   : file.put<double>(point.value(axis));
    }
    // A vertex reference, which the reader has to step over at the right width to reach the next
    // point.
    file.put_integer(9, integer);
  }
  // One corner, at vertex 1: the body is a count and a single vertex number. A reader can pass
  // over it by following the next position.
  keyword(13, 2 * integer);
  file.put_integer(1, integer);
  file.put_integer(1, integer);
  const auto cells = [&](int code, const auto& elements, const std::vector<int>& references) {
    // The width is the number of vertices plus one for the reference. It is taken from the first
    // element, hence the guard for an empty list.
    const std::size_t width = elements.empty() ? 0 : elements[0].size() + 1;
    keyword(code, integer + elements.size() * width * integer);
    file.put_integer(static_cast<long long>(elements.size()), integer);
    for (std::size_t c = 0; c < elements.size(); ++c) {
      for (const index_t vertex : elements[c]) {
        // Vertices are numbered from 1 in the file and from 0 in the arrays.
        file.put_integer(vertex + 1, integer);
      }
      file.put_integer(references[c], integer);
    }
  };
  cells(6, mesh.triangles, mesh.triangle_references);
  cells(8, mesh.tetrahedra, mesh.tetrahedron_regions);
  // The closing keyword is written directly because it has neither a next position nor a body.
  file.put<std::int32_t>(54);
  return file.data;
}

TEST(BinaryFormatsTest, MeditBinaryOfEveryVersionAndByteOrderIsRead) {
  const ReferencedMeshArrays mesh = small_mesh();
  for (const int version : {1, 2, 3, 4}) {
    for (const bool big_endian : {false, true}) {
      SCOPED_TRACE(testing::Message() << "version " << version << " big endian " << big_endian);
      const std::string path = write_temp("variant.meshb", meshb_file(mesh, version, big_endian));
      // Version 1 stores the coordinates as floats.
      expect_same_mesh(mesh, read_mesh_file(path), version == 1 ? 1e-6 : 0);
    }
  }
}

// A binary MSH 4.1 file in either byte order: one surface entity per triangle (its physical tag
// the reference) and one volume per tetrahedron, sizes on `size_bytes` bytes.
std::string msh41_file(const ReferencedMeshArrays& mesh, bool big_endian, int size_bytes) {
  Bytes file{big_endian};
  const auto put_size = [&](std::size_t value) {
    size_bytes == 8 ? file.put<std::uint64_t>(value)
                    : file.put<std::uint32_t>(static_cast<std::uint32_t>(value));
  };
  file.data = "$MeshFormat\n4.1 1 " + std::to_string(size_bytes) + "\n";
  // In binary MSH files this 1 follows the text header and plays the byte order mark. The size
  // width stands as text before it, so it can be read without knowing the order.
  file.put<std::int32_t>(1);
  file.data += "\n$EndMeshFormat\n$PhysicalNames\n1\n2 1 \"ignored\"\n$EndPhysicalNames\n";
  file.data += "$Entities\n";
  // Counts of points, curves, surfaces and volumes, in that order. For the small mesh they are 0,
  // 0, 6 and 2.
  for (const std::size_t count : {std::size_t{0}, std::size_t{0}, mesh.triangles.size(),
                                  mesh.tetrahedra.size()}) {
    put_size(count);
  }
  // Each entity has a tag, a bounding box of six doubles left at zero, one physical tag and no
  // bounding entities. The physical tag carries the reference, and the entity tag e + 1 is what
  // the element blocks point back to.
  const auto entities = [&](const std::vector<int>& references) {
    for (std::size_t e = 0; e < references.size(); ++e) {
      file.put<std::int32_t>(static_cast<std::int32_t>(e + 1));
      for (int c = 0; c < 6; ++c) file.put<double>(0);
      put_size(1);
      file.put<std::int32_t>(references[e]);
      put_size(0);
    }
  };
  entities(mesh.triangle_references);
  entities(mesh.tetrahedron_regions);
  file.data += "\n$EndEntities\n$Nodes\n";
  const std::size_t n = mesh.points.size();
  // The section header gives the number of blocks, the number of nodes and the lowest and highest
  // tag. Five points have tags 10 to 14.
  for (const std::size_t value : {std::size_t{1}, n, std::size_t{10}, n + 9}) put_size(value);
  // A single block attached to volume 1, without parametric coordinates, holds the nodes. Its tags
  // come first and its coordinates after them.
  file.put<std::int32_t>(3);
  file.put<std::int32_t>(1);
  file.put<std::int32_t>(0);
  put_size(n);
  for (std::size_t p = 0; p < n; ++p) put_size(p + 10);  // tags need not start at 1
  for (const Point<3>& point : mesh.points) {
    for (int axis = 0; axis < 3; ++axis) file.put<double>(point.value(axis));
  }
  file.data += "\n$EndNodes\n$Elements\n";
  const std::size_t nb_elements = mesh.triangles.size() + mesh.tetrahedra.size();
  // Every element gets a block of its own, so the number of blocks equals the number of elements.
  // Element tags run from 1 to that number.
  for (const std::size_t value : {nb_elements, nb_elements, std::size_t{1}, nb_elements}) {
    put_size(value);
  }
  std::size_t tag = 0;
  const auto blocks = [&](int dimension, int type, const auto& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      file.put<std::int32_t>(dimension);
      // This must equal the entity tag written above for the same index, since a cell's reference
      // is found through its entity.
      file.put<std::int32_t>(static_cast<std::int32_t>(c + 1));
      file.put<std::int32_t>(type);
      put_size(1);
      put_size(++tag);
      // The shift by 10 has to match the node tags written above.
      for (const index_t vertex : cells[c]) put_size(vertex + 10);
    }
  };
  // Gmsh numbers the 3-node triangle 2 and the 4-node tetrahedron 4. The shared tag counter
  // carries on from the triangles into the tetrahedra.
  blocks(2, 2, mesh.triangles);
  blocks(3, 4, mesh.tetrahedra);
  file.data += "\n$EndElements\n";
  return file.data;
}

TEST(BinaryFormatsTest, GmshBinaryOfEitherByteOrderAndSizeWidthIsRead) {
  const ReferencedMeshArrays mesh = small_mesh();
  for (const bool big_endian : {false, true}) {
    for (const int size_bytes : {4, 8}) {
      SCOPED_TRACE(testing::Message() << "big endian " << big_endian << " size " << size_bytes);
      const std::string path = write_temp("variant.msh", msh41_file(mesh, big_endian, size_bytes));
      expect_same_mesh(mesh, read_mesh_file(path));
    }
  }
}

// Turns each three bytes into four characters and pads a short tail with '='. The single byte 77
// splits into 19 and 16, giving "TQ==".
std::string base64(std::string_view bytes) {
  static const char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The casts matter where char is signed: a second byte of 0xFF would otherwise be
    // sign-extended and set the bits of the first byte as well.
    std::uint32_t quantum = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) quantum |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) quantum |= static_cast<unsigned char>(bytes[i + 2]);
    text += alphabet[(quantum >> 18) & 63];
    text += alphabet[(quantum >> 12) & 63];
    text += i + 1 < bytes.size() ? alphabet[(quantum >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? alphabet[quantum & 63] : '=';
  }
  return text;
}

enum class VtuLayout { inline_base64, appended_raw, appended_base64 };

// One combination of the options a VTK XML file declares in its attributes. It is filled by
// position below, so the order of the fields matters.
struct VtuEncoding {
  VtuLayout layout;
  bool compressed;
  bool header64;
  bool big_endian;
};

// A `.vtu` file in the given encoding, with arrays of several types (Int32 connectivity, UInt64
// offsets, Int16 references). Compressed arrays are cut into blocks of 40 bytes, and their header
// is encoded apart from their data, the way other writers do it.
std::string vtu_file(const ReferencedMeshArrays& mesh, const VtuEncoding& encoding) {
  struct Array {
    std::string tag;
    Bytes values;
  };
  std::vector<Array> arrays;
  // A reallocation would leave those pointers dangling, so the reserved number must cover every
  // call to add below.
  arrays.reserve(5);  // the values are filled through pointers
  // Tags are left unclosed here, because the format attribute and, for appended data, the offset
  // are known only once the values are encoded.
  const auto add = [&](const std::string& tag) {
    arrays.push_back({tag, Bytes{encoding.big_endian}});
    return &arrays.back().values;
  };
  Bytes* points = add("<DataArray type=\"Float64\" NumberOfComponents=\"3\"");
  for (const Point<3>& point : mesh.points) {
    for (int axis = 0; axis < 3; ++axis) points->put<double>(point.value(axis));
  }
  Bytes* connectivity = add("<DataArray type=\"Int32\" Name=\"connectivity\"");
  Bytes* offsets = add("<DataArray type=\"UInt64\" Name=\"offsets\"");
  Bytes* types = add("<DataArray type=\"UInt8\" Name=\"types\"");
  Bytes* references = add("<DataArray type=\"Int16\" Name=\"reference\"");
  std::uint64_t offset = 0;
  // Offsets record where each cell ends in the connectivity. Two tetrahedra and then triangles
  // give 4, 8, 11, 14 and so on up to 26.
  const auto cell = [&](const auto& vertices, std::uint8_t type, int reference) {
    for (const index_t v : vertices) connectivity->put<std::int32_t>(static_cast<std::int32_t>(v));
    offset += vertices.size();
    offsets->put<std::uint64_t>(offset);
    types->put<std::uint8_t>(type);
    references->put<std::int16_t>(static_cast<std::int16_t>(reference));
  };
  // Tetrahedra are VTK cell type 10 and triangles type 5. Both kinds share the same arrays, with
  // the type telling them apart.
  for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
    cell(mesh.tetrahedra[t], 10, mesh.tetrahedron_regions[t]);
  }
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    cell(mesh.triangles[t], 5, mesh.triangle_references[t]);
  }
  const int header_bytes = encoding.header64 ? 8 : 4;
  std::string appended;
  std::vector<std::string> texts;
  for (Array& array : arrays) {
    const std::string& data = array.values.data;
    Bytes header{encoding.big_endian};
    std::string body = data;
    if (encoding.compressed) {
      constexpr std::size_t block = 40;
      // Rounds up to whole blocks. The five points take 120 bytes and make 3 blocks, while the
      // eight offsets take 64 bytes and make 2.
      const std::size_t nb_blocks = (data.size() + block - 1) / block;
      header.put_integer(static_cast<long long>(nb_blocks), header_bytes);
      header.put_integer(block, header_bytes);
      // Size of the last block if it is partial. VTK reads 0 as a full last block: 120 bytes give
      // 0 here, and 64 bytes give 24.
      header.put_integer(static_cast<long long>(data.size() % block), header_bytes);
      body.clear();
      for (std::size_t b = 0; b < nb_blocks; ++b) {
        const std::size_t size = std::min(block, data.size() - b * block);
        // compress takes the buffer size in length and replaces it with the size it produced. The
        // header entry and the substr below must therefore come after the call.
        uLongf length = compressBound(size);
        std::string deflated(length, '\0');
        compress(reinterpret_cast<Bytef*>(&deflated[0]), &length,
                 reinterpret_cast<const Bytef*>(data.data() + b * block), size);
        header.put_integer(static_cast<long long>(length), header_bytes);
        body += deflated.substr(0, length);
      }
    } else {
      header.put_integer(static_cast<long long>(data.size()), header_bytes);
    }
    if (encoding.layout == VtuLayout::appended_raw) {
      // The offset is the size of the appended data before this array is added, so the tag has to
      // be completed first.
      array.tag += " format=\"appended\" offset=\"" + std::to_string(appended.size()) + "\"/>\n";
      appended += header.data + body;
      continue;
    }
    // Encoding the header apart from the data can leave '=' padding between them, so a reader must
    // decode them separately. Uncompressed arrays are encoded as one text, with no boundary after
    // the header.
    const std::string text = encoding.compressed ? base64(header.data) + base64(body)
                                                 : base64(header.data + body);
    if (encoding.layout == VtuLayout::appended_base64) {
      // With base64 the offset counts encoded characters, not the bytes they stand for.
      array.tag += " format=\"appended\" offset=\"" + std::to_string(appended.size()) + "\"/>\n";
      appended += text;
    } else {
      array.tag += " format=\"binary\">\n  " + text + "\n</DataArray>\n";
    }
  }
  std::string file = std::string{"<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\""} +
                     " byte_order=\"" + (encoding.big_endian ? "BigEndian" : "LittleEndian") +
                     "\" header_type=\"" + (encoding.header64 ? "UInt64" : "UInt32") + "\"" +
                     (encoding.compressed ? " compressor=\"vtkZLibDataCompressor\"" : "") +
                     ">\n<UnstructuredGrid>\n<Piece NumberOfPoints=\"" +
                     std::to_string(mesh.points.size()) + "\" NumberOfCells=\"" +
                     std::to_string(mesh.tetrahedra.size() + mesh.triangles.size()) +
                     "\">\n<Points>\n" + arrays[0].tag + "</Points>\n<Cells>\n" + arrays[1].tag +
                     arrays[2].tag + arrays[3].tag + "</Cells>\n<CellData>\n" + arrays[4].tag +
                     "</CellData>\n</Piece>\n</UnstructuredGrid>\n";
  if (encoding.layout != VtuLayout::inline_base64) {
    // Offsets are measured from just after the underscore, and the spaces before it must be
    // skipped by the reader.
    file += std::string{"<AppendedData encoding=\""} +
            (encoding.layout == VtuLayout::appended_raw ? "raw" : "base64") + "\">\n   _" +
            appended + "\n</AppendedData>\n";
  }
  return file + "</VTKFile>\n";
}

TEST(BinaryFormatsTest, VtuOfEveryDataEncodingIsRead) {
  const ReferencedMeshArrays mesh = small_mesh();
  for (const VtuLayout layout :
       {VtuLayout::inline_base64, VtuLayout::appended_raw, VtuLayout::appended_base64}) {
    // The three low bits of flags cover the eight combinations. For example, 5 means compressed
    // and big-endian with 32-bit headers.
    for (int flags = 0; flags < 8; ++flags) {
      const VtuEncoding encoding{layout, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
      SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(layout) << " compressed "
                                      << encoding.compressed << " UInt64 " << encoding.header64
                                      << " big endian " << encoding.big_endian);
      const std::string path = write_temp("variant.vtu", vtu_file(mesh, encoding));
      expect_same_mesh(mesh, read_mesh_file(path));
    }
  }
}

TEST(BinaryFormatsTest, BinaryWritersRoundTripThroughTheReaders) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  ReferencedMeshArrays cube = solid_mesh_arrays(solid);
  // Regions run from 1 to 3 and references from 10 to 15. The ranges do not overlap, so a writer
  // or reader that mixes up the two arrays is caught.
  for (std::size_t t = 0; t < cube.tetrahedra.size(); ++t) {
    cube.tetrahedron_regions[t] = 1 + static_cast<int>(t % 3);
  }
  for (std::size_t t = 0; t < cube.triangles.size(); ++t) {
    cube.triangle_references[t] = 10 + static_cast<int>(t % 6);
  }
  const MeshWriteOptions binary{true};
  for (const char* name : {"cube.meshb", "cube.msh", "cube.vtu"}) {
    SCOPED_TRACE(name);
    const std::string path = temp_path(name);
    write_mesh_file(cube, path, mesh_file_format(path), binary);
    expect_same_mesh(cube, read_mesh_file(path));
  }
  // The binary files are binary: the .msh says so in its header, the .vtu compresses.
  EXPECT_THAT(read_bytes(temp_path("cube.msh")), testing::StartsWith("$MeshFormat\n4.1 1 8\n"));
  EXPECT_THAT(read_bytes(temp_path("cube.vtu")), HasSubstr("compressor=\"vtkZLibDataCompressor\""));
  EXPECT_THAT([&] { write_mesh_file(cube, temp_path("cube.vtk"), MeshFileFormat::legacy_vtk,
                                    binary); },
              testing::ThrowsMessage<KesmarException>(HasSubstr("no binary form")));
  // Binary output is refused for version 2.2 even though the default .msh version has it.
  EXPECT_THROW(write_gmsh_mesh(cube, temp_path("cube22.msh"), "2.2", true), KesmarException);
}

// A file to damage: one of our binary files, or a variant encoded above.
std::string written(const char* extension, bool binary) {
  // The extension chooses the format. The .meshb cases below pass false for binary and still rely
  // on the binary layout.
  const ReferencedMeshArrays mesh = small_mesh();
  const std::string path = temp_path(std::string{"source"} + extension);
  write_mesh_file(mesh, path, mesh_file_format(path), MeshWriteOptions{binary});
  return read_bytes(path);
}

// Overwrites as many bytes as it is given, so later offsets stay put when the patch lies inside
// the file. A view made from a literal stops at its first NUL, so zero bytes must be passed as a
// std::string.
std::string replaced(std::string bytes, std::size_t at, std::string_view with) {
  bytes.replace(at, with.size(), with);
  return bytes;
}

// Where our binary .vtu's appended data starts, after its underscore.
std::size_t appended_start(const std::string& file) { return file.find(">\n_") + 3; }

// Uses the host's byte order, which is the order of the files being patched on the little-endian
// hosts the tests run on.
std::string int32_bytes(std::int32_t value) {
  return std::string{reinterpret_cast<const char*>(&value), 4};
}

// The name doubles as the file name, so its extension also selects the reader. The content is a
// function so that files are written while the test runs, not while the parameters are being
// registered.
struct DamagedBinary {
  const char* name;
  std::function<std::string()> content;
  const char* message;
};

class BinaryFormatsErrorTest : public testing::TestWithParam<DamagedBinary> {};

TEST_P(BinaryFormatsErrorTest, ThrowsADataExceptionNamingTheFileAndByte) {
  const DamagedBinary& c = GetParam();
  const std::string path = write_temp(c.name, c.content());
  try {
    read_mesh_file(path);
    FAIL() << "no exception";
  } catch (const KesmarException& exception) {
    // The message must contain the full path as well as the expected text, and the exception must
    // be of the data type.
    EXPECT_THAT(exception.what(), HasSubstr(path));
    EXPECT_THAT(exception.what(), HasSubstr(c.message));
    EXPECT_EQ(exception.type(), ExceptionType::data);
  }
}

// Offsets in our version 2 Medit file: the vertex count is at 28, the first vertex at 32.
INSTANTIATE_TEST_SUITE_P(
    Files, BinaryFormatsErrorTest,
    testing::Values(
        DamagedBinary{"code.meshb", [] { return replaced(written(".meshb", false), 0, "\7"); },
                      "byte 0: leading code 7 is 1 in neither byte order"},
        DamagedBinary{"version.meshb",
                      [] { return replaced(written(".meshb", false), 4, int32_bytes(9)); },
                      "byte 4: unknown version 9"},
        DamagedBinary{"truncated.meshb", [] { return written(".meshb", false).substr(0, 60); },
                      "byte 32: the number of vertices 5 does not fit in the 28 bytes left"},
        DamagedBinary{"huge_count.meshb",
                      [] { return replaced(written(".meshb", false), 28, int32_bytes(1 << 30)); },
                      "byte 32: the number of vertices 1073741824 does not fit"},
        DamagedBinary{"negative_count.meshb",
                      [] { return replaced(written(".meshb", false), 28, int32_bytes(-5)); },
                      "the number of vertices -5 does not fit"},
        DamagedBinary{"bad_vertex.meshb",
                      [] {
                        // The vertices end at 32 + 140 = 172. Skipping the triangles' keyword,
                        // next position and count, 4 bytes each, leads to 184, the byte named in
                        // the message.
                        const std::string file = written(".meshb", false);
                        // The first triangle's first vertex, after 5 vertices of 28 bytes.
                        return replaced(file, 32 + 5 * 28 + 12, int32_bytes(77));
                      },
                      "byte 184: vertex 77 does not exist (5 vertices)"},
        DamagedBinary{"bad_keyword.meshb",
                      [] {
                        // Keeps the header and the dimension section, then adds a keyword whose
                        // next position points backwards. Following it would lead the reader into
                        // bytes it has already passed.
                        return written(".meshb", false).substr(0, 20) + int32_bytes(99) +
                               int32_bytes(2);
                      },
                      "byte 20: keyword 99 gives the next keyword at 2"},
        DamagedBinary{"mark.msh",
                      [] {
                        // The first "8\n" ends the text header, so the patch lands exactly on the
                        // byte order mark.
                        std::string file = written(".msh", true);
                        return replaced(file, file.find("8\n") + 2, int32_bytes(5));
                      },
                      "byte order mark 5 is 1 in neither byte order"},
        DamagedBinary{"truncated.msh",
                      [] {
                        // The section name, its newline and four 8-byte sizes take 39 of the 60
                        // bytes kept. The 21 left cannot hold five nodes.
                        const std::string file = written(".msh", true);
                        return file.substr(0, file.find("$Nodes") + 60);
                      },
                      "the number of nodes 5 does not fit in the"},
        DamagedBinary{"huge_nodes.msh",
                      [] {
                        // The first size after the section name counts blocks, not nodes, which is
                        // why the message speaks of node blocks.
                        std::string file = written(".msh", true);
                        const std::size_t nodes = file.find("$Nodes\n") + 7;
                        const std::uint64_t huge = 1ull << 40;
                        return replaced(file, nodes,
                                        std::string{reinterpret_cast<const char*>(&huge), 8});
                      },
                      "the number of node blocks 1099511627776 does not fit"},
        DamagedBinary{"no_data.vtu",
                      [] {
                        // Five bytes are fewer than the first 8-byte number of the header.
                        const std::string file = written(".vtu", true);
                        return file.substr(0, appended_start(file) + 5);
                      },
                      "the data array ends before its header's number of blocks"},
        DamagedBinary{"inflated.vtu",
                      [] {
                        // The points' number of blocks made huge.
                        std::string file = written(".vtu", true);
                        // A table of 2^40 block sizes would take terabytes, so the count has to be
                        // checked against the data before anything is allocated for it.
                        const std::uint64_t huge = 1ull << 40;
                        return replaced(file, appended_start(file),
                                        std::string{reinterpret_cast<const char*>(&huge), 8});
                      },
                      "does not fit the data"},
        DamagedBinary{"bomb.vtu",
                      [] {
                        // The header holds the number of blocks, the block size, the last block's
                        // size and then the compressed sizes, 8 bytes each. A block size of 2^30
                        // with a last size of 0, meaning full, makes the one small block claim
                        // 1073741824 bytes.
                        std::string file = written(".vtu", true);
                        const std::uint64_t big = 1ull << 30;
                        const std::size_t header = appended_start(file);
                        file = replaced(file, header + 8,
                                        std::string{reinterpret_cast<const char*>(&big), 8});
                        return replaced(file, header + 16, std::string(8, '\0'));
                      },
                      "declares 1073741824 bytes from"},
        DamagedBinary{"corrupt_zlib.vtu",
                      [] {
                        // The header of a single block takes 4 * 8 = 32 bytes. The 2 more step
                        // over the zlib stream's own header, so the damage hits the compressed
                        // data itself.
                        std::string file = written(".vtu", true);
                        return replaced(file, appended_start(file) + 32 + 2, "\xff\xff\xff\xff");
                      },
                      "does not inflate to the"},
        DamagedBinary{"offset.vtu",
                      [] {
                        // The first array's offset attribute is 10 characters long. The longer
                        // replacement leaves the other offsets valid, since they count from the
                        // underscore.
                        std::string file = written(".vtu", true);
                        return file.replace(file.find("offset=\"0\""), 10, "offset=\"99999\"");
                      },
                      "offset '99999' is outside the appended data"},
        DamagedBinary{"base64.vtu",
                      [] {
                        // Character 280 falls inside the base64 text of the points, and '*' is not
                        // in the alphabet. The position depends on the length of the XML that
                        // vtu_file writes before it.
                        return vtu_file(small_mesh(),
                                        {VtuLayout::inline_base64, false, false, false})
                            .replace(280, 1, "*");
                      },
                      "invalid base64 data"},
        DamagedBinary{"short_base64.vtu",
                      [] {
                        std::string file = vtu_file(small_mesh(),
                                                    {VtuLayout::inline_base64, false, true, false});
                        // The points' header and data encoded as one: cut out four quanta.
                        const std::size_t data = file.find("format=\"binary\">\n  ") + 19;
                        // The first 12 characters hold 9 bytes, enough to keep the 8-byte header.
                        // Removing 16 characters takes away 12 bytes and keeps the groups of four
                        // aligned, so the text still decodes but gives 108 of the 120 bytes
                        // declared.
                        return file.erase(data + 12, 16);
                      },
                      "bytes of data, only"},
        DamagedBinary{"compressor.vtu",
                      [] {
                        std::string file = written(".vtu", true);
                        const std::size_t name = file.find("vtkZLibDataCompressor");
                        return file.replace(name, 21, "vtkLZ4DataCompressor");
                      },
                      "compressor 'vtkLZ4DataCompressor'"}),
    [](const testing::TestParamInfo<DamagedBinary>& info) { return test::identifier(info.param.name); });

// Damaged copies of small binary files (cut short, or with random bytes) must each be read or
// refused with a KesmarException, never crash or allocate without bound.
TEST(BinaryFormatsTest, DamagedBinaryFilesAreReadOrRefusedCleanly) {
  // The fixed seed makes each run damage the files in the same way, and the trace prints it on
  // failure.
  const unsigned seed = 2027;
  SCOPED_TRACE(seed);
  std::mt19937 rng{seed};
  std::vector<std::pair<std::string, std::string>> sources{
      {"damaged.meshb", written(".meshb", false)},
      {"damaged.msh", written(".msh", true)},
      {"damaged.vtu", written(".vtu", true)},
      {"damaged_base64.vtu",
       vtu_file(small_mesh(), {VtuLayout::appended_base64, true, false, true})}};
  for (const auto& [name, original] : sources) {
    const std::string path = temp_path(name);
    for (int attempt = 0; attempt < 400; ++attempt) {
      std::string damaged = original;
      // Every third attempt cuts the file to between 0 and size - 1 bytes before the overwriting
      // below, so both kinds of damage also occur together.
      if (attempt % 3 == 0) {
        damaged.resize(rng() % damaged.size());
      }
      // Overwrites one to four bytes. The emptiness check prevents a modulo by zero when the cut
      // left nothing.
      for (unsigned flips = 1 + rng() % 4; flips > 0 && !damaged.empty(); --flips) {
        damaged[rng() % damaged.size()] = static_cast<char>(rng());
      }
      // The temporary stream closes at the end of the statement, so the bytes are on file before
      // the read starts.
      std::ofstream{path, std::ios::binary} << damaged;
      try {
        TetrahedralSolid<3> solid;
        // Other exception types, such as std::bad_alloc, are not caught and fail the test. Reading
        // without an exception is accepted whatever the result.
        read_solid(path, solid);
      } catch (const KesmarException&) {
      }
    }
  }
}

TEST(BinaryFormatsTest, TetgenFilesGiveBackRegionsAndFaceMarkers) {
  const ReferencedMeshArrays mesh = small_mesh();
  // Writing to the .node path also produces the files beside it, and reading through the .ele path
  // must find them again.
  write_mesh_file(mesh, temp_path("tetgen.node"));
  expect_same_mesh(mesh, read_mesh_file(temp_path("tetgen.ele")));

  // Attributes that are not whole numbers are no regions; a mesh without a .face file has no
  // triangles.
  std::remove(temp_path("plain.face").c_str());
  const std::string node =
      write_temp("plain.node", "4 3 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n");
  // One tetrahedron with two attributes, 0.5 and 7. The 0.5 is not a whole number and the 7 is not
  // used in its place, so the region stays 0.
  write_temp("plain.ele", "1 4 2\n1 1 2 3 4 0.5 7\n");
  const ReferencedMeshArrays plain = read_mesh_file(node);
  EXPECT_EQ(plain.tetrahedron_regions, std::vector<int>{0});
  EXPECT_TRUE(plain.triangles.empty());
  // One face with marker 3 whose last vertex is 5, while the .node file has four points. The mesh
  // is read through the .node path, yet the message must name the .face file.
  write_temp("plain.face", "1 1\n1 1 2 5 3\n");
  EXPECT_THAT([&] { read_mesh_file(node); },
              testing::ThrowsMessage<KesmarException>(
                  HasSubstr("plain.face line 2: face 1 refers to point 5, which does not exist")));
}

}  // namespace
}  // namespace talvo
