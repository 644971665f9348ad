#pragma once
// Conventions and helpers shared by the model writers: the number forms of the text writers,
// their banner lines and default names, the name cleaners for scene nodes, identifiers and
// XNALara names, the Maya index range and the rotation helpers. Nothing here fails or keeps
// state.
//
// Number forms (text writers):
// - shortest: the shortest decimal digits that read back as the same 32-bit float, always in
//   positional notation ("1e-7" is "0.0000001", 1e20 is "100000000000000000000"), whole numbers
//   without ".0", negative zero as "-0";
// - fixed6: six digits after the point, rounded to nearest (ties to even) from the float's
//   exact value, a minus sign on every negative value including negative zero ("-0.000000");
// - both forms write non-finite values as "NaN", "inf" and "-inf";
// - hex02: lowercase hexadecimal, at least two digits.
// Output file names take their format's extension through `vantor::with_extension`.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantor/model/math.h"

namespace vantor::model {

// A 4 x 4 matrix of 32-bit floats stored column by column.
struct Matrix4 {
  std::array<float, 16> data{};
  // The element in row `row` and column `column`.
  constexpr float at(std::size_t row, std::size_t column) const { return data[column * 4 + row]; }
  friend bool operator==(const Matrix4&, const Matrix4&) = default;
};

// Banner lines, each ending in a line feed, written at the very start of a file.
inline constexpr std::string_view OBJ_BANNER =
    "# Exported by VantorLib\n# Please credit Marrowgate for use of this asset!\n\n";
inline constexpr std::string_view SMD_BANNER =
    "version 1\n// Exported by VantorLib\n// Please credit Marrowgate for use of this asset!\nnodes\n";
inline constexpr std::string_view XMODEL_EXPORT_BANNER =
    "// Exported by VantorLib\n// Please credit Marrowgate for use of this asset!\n";
inline constexpr std::string_view MAYA_ASCII_BANNER =
    "//Maya ASCII 8.5 scene\n\n// Exported by VantorLib\n// Please credit Marrowgate for use of this asset!\n\n";
inline constexpr std::string_view MEL_BIND_SCRIPT_BANNER =
    "/*\n* Autodesk Maya Bind Script\n* Exported by VantorLib\n*/\n\n";

// The material name of a mesh without a material, or whose material index names none.
inline constexpr std::string_view DEFAULT_MATERIAL_NAME = "default_material";

// "vantor_bone_{index}": the name of a bone without one.
std::string default_bone_name(std::size_t index);
// "VantorMesh{index}": the name of a mesh without one.
std::string default_mesh_name(std::size_t index);

// `value` in the shortest positional form described above ("0.1", "1", "-0", "NaN").
std::string format_float_shortest(float value);
// Appends `format_float_shortest(value)` to `out`.
void append_float_shortest(std::string& out, float value);
// `value` with exactly six digits after the point ("0.500000", "-0.000000", "inf").
std::string format_float_fixed6(float value);
// Appends `format_float_fixed6(value)` to `out`.
void append_float_fixed6(std::string& out, float value);
// `value` in lowercase hexadecimal, zero-padded to two digits ("0a", "ff", "100").
std::string format_hex02(std::uint64_t value);

// A scene-node name for Maya and FBX: trimmed, made a safe file name, spaces to '_', and a '_'
// in front of a MEL keyword (any ASCII case) or a leading digit. The empty text stays empty.
std::string sanitize_node_name(std::string_view name);
// `name` trimmed, with every character but '-', '0'-'9', 'A'-'Z' and 'a'-'z' replaced by one '_'.
std::string sanitize_identifier(std::string_view name);
// `name` trimmed, with every line feed, carriage return and '#' replaced by '_'.
std::string sanitize_obj_name(std::string_view name);

// The Maya index range covering `count` elements: "0:{count-1}" when count > 1, else "0".
std::string format_index(std::uint64_t count);

// The rotation matrix of `q` (need not be unit length; a zero quaternion gives the identity).
Matrix4 quaternion_to_matrix(const Quaternion& q);
// The angles x, y, z in radians with R = Rz * Ry * Rx, computed in 32-bit floats.
Vector3 rotation_to_euler_xyz(const Quaternion& q);

// 180 / pi as the nearest 32-bit float: radians to degrees.
inline constexpr float RADIANS_TO_DEGREES = 57.29578f;

}  // namespace vantor::model
