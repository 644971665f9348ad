/*
 * Tests the text and maths helpers shared by the exporters. They cover shortest and fixed
 * six-decimal float text, two-digit hex, banners and default names, and the extension rule. They
 * also cover the cleaners for node, identifier and OBJ names, index range text, and quaternion
 * conversion to a matrix and to XYZ Euler angles. Expected strings are compared byte for byte.
 */
#include "vantor/model/model_export_helpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "vantor/core/path.h"

namespace vantor::model {
namespace {

TEST(NumberForms, ShortestAndFixedTable) {
  // Neither form uses an exponent. Shortest keeps the fewest digits that read back to the same
  // float, so FLT_MAX is 34028235 followed by 31 zeros. fixed6 prints the exact binary value to
  // six places with ties to even (0.0078125 → 0.007812) and keeps the sign of zero and of tiny
  // negatives. NaN of either sign prints as "NaN".
  struct Case {
    float value;
    const char* shortest;
    const char* fixed6;
  } cases[] = {
      {0.0f, "0", "0.000000"},
      {-0.0f, "-0", "-0.000000"},
      {1.0f, "1", "1.000000"},
      {100.0f, "100", "100.000000"},
      {-2.5f, "-2.5", "-2.500000"},
      {0.5f, "0.5", "0.500000"},
      {0.1f, "0.1", "0.100000"},
      {1e-7f, "0.0000001", "0.000000"},
      {-1e-9f, "-0.000000001", "-0.000000"},
      {1e20f, "100000000000000000000", "100000002004087734272.000000"},
      {1.5e10f, "15000000000", "15000000512.000000"},
      {123456.78f, "123456.78", "123456.781250"},
      {FLT_MAX, "340282350000000000000000000000000000000",
       "340282346638528859811704183484516925440.000000"},
      {-FLT_MAX, "-340282350000000000000000000000000000000",
       "-340282346638528859811704183484516925440.000000"},
      {FLT_MIN, "0.000000000000000000000000000000000000011754944", "0.000000"},
      {std::numeric_limits<float>::denorm_min(),
       "0.000000000000000000000000000000000000000000001", "0.000000"},
      // 2^-7 lies exactly halfway at the sixth decimal: ties go to the even digit.
      {0.0078125f, "0.0078125", "0.007812"},
      {0.0234375f, "0.0234375", "0.023438"},
      {0.5019608f, "0.5019608", "0.501961"},
      {57.29578f, "57.29578", "57.295780"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN"},
      {-std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN"},
      {std::numeric_limits<float>::infinity(), "inf", "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf", "-inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shortest);
    EXPECT_EQ(format_float_shortest(c.value), c.shortest);
    EXPECT_EQ(format_float_fixed6(c.value), c.fixed6);
  }
}

TEST(NumberForms, ShortestReadsBackAsTheSameFloat) {
  // A spread of bit patterns over every exponent: the text must parse to the same bits.
  for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 0x00012345u) {
    const float value = std::bit_cast<float>(bits);
    const std::string text = format_float_shortest(value);
    ASSERT_EQ(text.find('e'), std::string::npos) << text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)), bits) << text;
  }
}

// Appending keeps what is already in the string.
TEST(NumberForms, AppendAddsToTheEnd) {
  std::string out = "v ";
  append_float_shortest(out, 0.25f);
  out += ' ';
  append_float_fixed6(out, -1.0f);
  EXPECT_EQ(out, "v 0.25 -1.000000");
}

TEST(NumberForms, Hex02) {
  EXPECT_EQ(format_hex02(0), "00");
  EXPECT_EQ(format_hex02(10), "0a");
  EXPECT_EQ(format_hex02(255), "ff");
  // Two digits are a minimum, not a cap: 256 gives "100".
  EXPECT_EQ(format_hex02(256), "100");
}

// Each banner is checked whole, blank lines and final newline included.
TEST(Banners, ExactBytes) {
  EXPECT_EQ(OBJ_BANNER, "# Exported by VantorLib\n# Please credit Marrowgate for use of this asset!\n\n");
  EXPECT_EQ(SMD_BANNER,
            "version 1\n// Exported by VantorLib\n// Please credit Marrowgate for use of this asset!\nnodes\n");
  EXPECT_EQ(XMODEL_EXPORT_BANNER, "// Exported by VantorLib\n// Please credit Marrowgate for use of this asset!\n");
  EXPECT_EQ(MAYA_ASCII_BANNER,
            "//Maya ASCII 8.5 scene\n\n// Exported by VantorLib\n// Please credit Marrowgate for use of this asset!\n\n");
  EXPECT_EQ(MEL_BIND_SCRIPT_BANNER, "/*\n* Autodesk Maya Bind Script\n* Exported by VantorLib\n*/\n\n");
}

TEST(DefaultNames, IndexInPlainDecimal) {
  EXPECT_EQ(default_bone_name(0), "vantor_bone_0");
  EXPECT_EQ(default_bone_name(1234), "vantor_bone_1234");
  EXPECT_EQ(default_mesh_name(7), "VantorMesh7");
  EXPECT_EQ(DEFAULT_MATERIAL_NAME, "default_material");
}

// Only the last extension of the last component is replaced, and a new extension containing dots
// is added whole. A leading dot is not an extension, so ".hidden" gains ".obj".
TEST(ExtensionRule, ReplacesTheLastComponentsExtension) {
  EXPECT_EQ(with_extension("dir/Knight", "obj").generic_string(), "dir/Knight.obj");
  EXPECT_EQ(with_extension("dir/Knight.b", "obj").generic_string(), "dir/Knight.obj");
  EXPECT_EQ(with_extension("dir/Knight", "mesh.ascii").generic_string(), "dir/Knight.mesh.ascii");
  EXPECT_EQ(with_extension("dir/Knight.x.y", "smd").generic_string(), "dir/Knight.x.smd");
  EXPECT_EQ(with_extension("dir/.hidden", "obj").generic_string(), "dir/.hidden.obj");
}

// Names are trimmed of Unicode white space, and inner spaces and punctuation become '_'. A leading
// digit or reserved word gains a '_' prefix, and a leading dot becomes '_'. Reserved words match
// whole, so "doors" is kept, and all-white text gives an empty name.
TEST(SanitizeNodeName, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  Left Arm ", "Left_Arm"},
      {"3rd", "_3rd"},
      {"Global", "_Global"},
      {"DO", "_DO"},
      {"switch", "_switch"},
      {"doors", "doors"},
      {"", ""},
      {"   ", ""},
      {"\xE3\x80\x80tag\xC2\xA0", "tag"},  // U+3000 and U+00A0 trimmed
      {"a:b|c", "a_b_c"},
      {".hidden bone", "_hidden_bone"},
      {"con", "_con"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_node_name(c.in), c.out) << c.in;
}

// Each character outside the kept set becomes one '_', counted by UTF-8 character, so a four-byte
// character gives one '_' and two stray bytes give two. '-' is kept, and the ends are trimmed.
TEST(SanitizeIdentifier, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Body:Mat.01", "Body_Mat_01"},
      {"\xC3\xA9lan", "_lan"},  // one '_' for the one character
      {" a-b_c ", "a-b_c"},
      {"x\xF0\x9F\x98\x80y", "x_y"},
      {"\xFF\xFE", "__"},  // two stray bytes, two characters
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_identifier(c.in), c.out) << c.in;
}

TEST(SanitizeObjName, Table) {
  // Only '#' and line breaks are replaced, each \r and \n separately, so "\r\n" gives "__". Other
  // punctuation and non-ASCII text stay.
  EXPECT_EQ(sanitize_obj_name("a#b"), "a_b");
  EXPECT_EQ(sanitize_obj_name("line\none\r\ntwo"), "line_one__two");
  EXPECT_EQ(sanitize_obj_name("  keep: *this* caf\xC3\xA9 "), "keep: *this* caf\xC3\xA9");
}

TEST(FormatIndex, Ranges) {
  // A count n prints as the range "0:n-1", and a count below 2 as "0", so UINT64_MAX gives its
  // value minus one.
  EXPECT_EQ(format_index(0), "0");
  EXPECT_EQ(format_index(1), "0");
  EXPECT_EQ(format_index(2), "0:1");
  EXPECT_EQ(format_index(5), "0:4");
  EXPECT_EQ(format_index(UINT64_MAX), "0:18446744073709551614");
}

TEST(QuaternionToMatrix, IdentityZeroAndScaled) {
  Matrix4 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  // A zero quaternion gives the identity, and so does (0, 0, 0, 2), so the input's length does not
  // scale the result.
  EXPECT_EQ(quaternion_to_matrix({0, 0, 0, 1}), identity);
  EXPECT_EQ(quaternion_to_matrix({0, 0, 0, 0}), identity);
  EXPECT_EQ(quaternion_to_matrix({0, 0, 0, 2}), identity);
}

TEST(QuaternionToMatrix, ColumnMajorNinetyAboutZ) {
  const float h = std::sqrt(0.5f);
  const Matrix4 m = quaternion_to_matrix({0, 0, h, h});
  // R maps x to y: column 0 is (0, 1, 0).
  EXPECT_NEAR(m.data[0], 0.0f, 1e-6f);
  EXPECT_NEAR(m.data[1], 1.0f, 1e-6f);
  // at takes (row, column): data[1] is row 1 of column 0, and row 0 of column 1 holds -sin 90° =
  // -1.
  EXPECT_NEAR(m.at(0, 1), -1.0f, 1e-6f);
  EXPECT_EQ(m.at(3, 3), 1.0f);
  EXPECT_EQ(m.at(3, 0), 0.0f);
}

TEST(RotationToEulerXyz, IdentityHasNegativeZeroY) {
  // The identity yields a y of negative zero, and both formats keep its sign.
  const Vector3 e = rotation_to_euler_xyz({0, 0, 0, 1});
  EXPECT_EQ(format_float_fixed6(e.x), "0.000000");
  EXPECT_EQ(format_float_fixed6(e.y), "-0.000000");
  EXPECT_EQ(format_float_shortest(e.y), "-0");
  EXPECT_EQ(format_float_fixed6(e.z), "0.000000");
}

TEST(RotationToEulerXyz, BranchesAndRoundTrip) {
  // h = √0.5 is both the sine and the cosine of 45°, the half-angle of a 90° turn.
  const float h = std::sqrt(0.5f);
  // 90 degrees about Y: c is 0 within rounding, so the second branch gives z = 0.
  const Vector3 y90 = rotation_to_euler_xyz({0, h, 0, h});
  EXPECT_EQ(y90.z, 0.0f);
  EXPECT_NEAR(y90.y * RADIANS_TO_DEGREES, 90.0f, 0.01f);
  EXPECT_NEAR(y90.x, 0.0f, 1e-5f);
  // A general rotation: 30 degrees about X, then 20 about Y, then 10 about Z.
  const auto axis_angle = [](float ax, float ay, float az, float degrees) {
    const float half = degrees / RADIANS_TO_DEGREES / 2.0f;
    return Quaternion{ax * std::sin(half), ay * std::sin(half), az * std::sin(half), std::cos(half)};
  };
  const auto mul = [](Quaternion a, Quaternion b) {
    return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  };
  // mul is the Hamilton product, so Z·Y·X applies the X turn first. The decomposition must give
  // back 30, 20 and 10 degrees.
  const Quaternion q = mul(axis_angle(0, 0, 1, 10), mul(axis_angle(0, 1, 0, 20), axis_angle(1, 0, 0, 30)));
  const Vector3 e = rotation_to_euler_xyz(q);
  EXPECT_NEAR(e.x * RADIANS_TO_DEGREES, 30.0f, 1e-3f);
  EXPECT_NEAR(e.y * RADIANS_TO_DEGREES, 20.0f, 1e-3f);
  EXPECT_NEAR(e.z * RADIANS_TO_DEGREES, 10.0f, 1e-3f);
}

}  // namespace
}  // namespace vantor::model
