/*
 * Tests the JSON form of Settings: the exact text the writer produces and which texts the strict
 * reader accepts. DEFAULT_TEXT is the byte-for-byte output for a default Settings, and the helpers
 * with, without, plus and replaced each edit it in one place, so a case differs from valid text
 * only where it means to. StrictReaderCases runs a table of ReadCase entries, checking acceptance
 * and, for some accepted texts, the values read. Further tests cover which keys may be missing,
 * dropping unknown keys, escaping and ill-formed UTF-8 in the writer, and custom_scale round trips
 * through float.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vantor/app/settings.h"

namespace vantor::app {
namespace {

// Members appear in the writer's order with no spaces; tests compare whole strings, so any change
// to the order or spacing of settings_to_json must be repeated here.
const std::string DEFAULT_TEXT =
    R"({"version":1,"load_settings":31,"model_settings":32,"model_material_processing":"InModelFolder",)"
    R"("anim_settings":2,"audio_settings":1,"image_file_type":"Png","image_normal_map_processing":"OpenGl",)"
    R"("output_directory":null,"preview_controls":"Maya","preview_overlay":true,"auto_scale":true,)"
    R"("far_clip":10000,"preview_window":false,"custom_scale":null,"last_files":null,"volume":30,)"
    R"("anim_bake":false})";

// Every key of DEFAULT_TEXT in text order; OnlyTheThreeOptionalKeysMayBeMissing removes each one
// in turn.
const char* const KEYS[] = {"version",          "load_settings",   "model_settings",
                            "model_material_processing", "anim_settings", "audio_settings",
                            "image_file_type",  "image_normal_map_processing", "output_directory",
                            "preview_controls", "preview_overlay", "auto_scale",
                            "far_clip",         "preview_window",  "custom_scale",
                            "last_files",       "volume",          "anim_bake"};

// The default text with the value of `key` replaced by the raw JSON `value`.
std::string with(const std::string& key, const std::string& value) {
  // Replaces everything from after "key": up to the next comma or closing brace, e.g.
  // with("far_clip", "7") turns "far_clip":10000 into "far_clip":7; the scan relies on default
  // values holding neither character, which holds for the numbers, booleans, null and enum names
  // used.
  std::string text = DEFAULT_TEXT;
  const std::string marker = "\"" + key + "\":";
  // The key must be in DEFAULT_TEXT; the quote and colon in the marker stop one key from matching
  // inside another.
  const std::size_t start = text.find(marker) + marker.size();
  std::size_t end = start;
  while (text[end] != ',' && text[end] != '}') ++end;
  return text.replace(start, end - start, value);
}

// The default text without the member `key`.
std::string without(const std::string& key) {
  std::string text = DEFAULT_TEXT;
  const std::string marker = "\"" + key + "\":";
  std::size_t start = text.find(marker);
  std::size_t end = start;
  while (text[end] != ',' && text[end] != '}') ++end;
  // Removing the member together with its following comma keeps the text valid; anim_bake, the
  // last member, has no following comma, so the comma before it is removed instead.
  if (text[end] == ',') {
    ++end;
  } else {
    --start;  // the last member: drop the comma before it
  }
  return text.erase(start, end - start);
}

// The default text with `members` added before the closing brace.
std::string plus(const std::string& members) {
  // Drops the closing brace and appends a comma, the members and a new brace; plus("") thus leaves
  // a comma before the brace, which one case uses for a trailing-comma test.
  return DEFAULT_TEXT.substr(0, DEFAULT_TEXT.size() - 1) + "," + members + "}";
}

// `text` with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // A missing target marks the test failed but still returns the text unchanged, so the remaining
  // cases keep running.
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Comparing bit patterns tells -0.0f from 0.0f, which == treats as equal, and pins rounding
// results to the exact float.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(SettingsJson, DefaultRecordWritesTheDefaultTextByteForByte) {
  // The default record writes exactly DEFAULT_TEXT and reads back equal to the default.
  EXPECT_EQ(settings_to_json(Settings{}), DEFAULT_TEXT);
  const auto read = settings_from_json(DEFAULT_TEXT);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, Settings{});
}

TEST(SettingsJson, EveryFieldWritesAndReadsBack) {
  Settings s;
  s.version = 7;
  // The largest 32-bit value is written as 4294967295, showing the whole-number fields are written
  // as unsigned decimals.
  s.load_settings = 0xFFFFFFFF;
  s.model_settings = 0xC1;
  s.model_material_processing = ModelMaterialProcessing::InMaterialFolder;
  s.anim_settings = 0;
  s.audio_settings = 4294967295u;
  s.image_file_type = texture::ImageFileType::Tiff;
  s.image_normal_map_processing = ImageNormalMapProcessing::DirectX;
  s.output_directory = "/home/u/Exports";
  s.preview_controls = PreviewControls::Blender;
  s.preview_overlay = false;
  s.auto_scale = false;
  s.far_clip = 1000000;
  s.preview_window = true;
  s.custom_scale = 2.5f;
  s.last_files = std::vector<std::string>{"/g/a.idx", "/g/b.idx"};
  s.volume = 0;
  s.anim_bake = true;
  const std::string text = settings_to_json(s);
  // Every field here differs from its default, so the expected text pins how each one is written.
  EXPECT_EQ(text,
            R"({"version":7,"load_settings":4294967295,"model_settings":193,)"
            R"("model_material_processing":"InMaterialFolder","anim_settings":0,"audio_settings":4294967295,)"
            R"("image_file_type":"Tiff","image_normal_map_processing":"DirectX",)"
            R"("output_directory":"/home/u/Exports","preview_controls":"Blender","preview_overlay":false,)"
            R"("auto_scale":false,"far_clip":1000000,"preview_window":true,"custom_scale":2.5,)"
            R"("last_files":["/g/a.idx","/g/b.idx"],"volume":0,"anim_bake":true})");
  const auto read = settings_from_json(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, s);

  // The other names of each enumeration.
  for (auto [value, name] : {std::pair{ModelMaterialProcessing::Skip, "Skip"},
                             std::pair{ModelMaterialProcessing::InModelFolder, "InModelFolder"}}) {
    // The enumeration names not used in the record above are checked through with(); each name is
    // a quoted JSON string.
    auto r = settings_from_json(with("model_material_processing", std::string("\"") + name + "\""));
    ASSERT_TRUE(r) << name;
    EXPECT_EQ(r->model_material_processing, value);
  }
  for (auto [value, name] : {std::pair{texture::ImageFileType::Dds, "Dds"}, std::pair{texture::ImageFileType::Tga, "Tga"},
                             std::pair{texture::ImageFileType::Pvr, "Pvr"}}) {
    auto r = settings_from_json(with("image_file_type", std::string("\"") + name + "\""));
    ASSERT_TRUE(r) << name;
    EXPECT_EQ(r->image_file_type, value);
    // Writing the read record back must give the edited text exactly, which checks the writer's
    // name for each image type.
    EXPECT_EQ(settings_to_json(*r), with("image_file_type", std::string("\"") + name + "\""));
  }
  auto none = settings_from_json(with("image_normal_map_processing", "\"None\""));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->image_normal_map_processing, ImageNormalMapProcessing::None);
}

// One reader case; check runs only when the text was accepted, and a null check means only
// acceptance is tested.
struct ReadCase {
  const char* name;
  std::string text;
  bool accepted;
  std::function<void(const Settings&)> check = nullptr;
};

TEST(SettingsJson, StrictReaderCases) {
  // The cases fix the reader's rules: only space, tab, CR and LF around a single object; whole
  // numbers 0 to 4294967295 without fraction, exponent or leading zero, -0 giving 0; exact,
  // case-sensitive enum names, escapes allowed; custom_scale taking any JSON number rounded once
  // to the nearest float, going to infinity or signed zero when out of range; the later of
  // duplicate keys winning, though every value must be valid; unknown keys' values checked at any
  // depth.
  const ReadCase cases[] = {
      // The shape of the text.
      {"white space around", " \t\r\n" + DEFAULT_TEXT + "\n\r\t ", true},
      {"byte-order mark", "\xEF\xBB\xBF" + DEFAULT_TEXT, false},
      {"form feed is not white space", "\f" + DEFAULT_TEXT, false},
      {"trailing garbage", DEFAULT_TEXT + "x", false},
      {"two objects", DEFAULT_TEXT + "{}", false},
      {"trailing comma after the object", DEFAULT_TEXT + ",", false},
      {"NUL after the object", DEFAULT_TEXT + std::string(1, '\0'), false},
      {"cut short", DEFAULT_TEXT.substr(0, DEFAULT_TEXT.size() - 1), false},
      {"empty text", "", false},
      {"array", "[" + DEFAULT_TEXT + "]", false},
      {"null", "null", false},
      {"empty object", "{}", false},
      {"trailing comma inside", plus(""), false},
      {"missing colon", replaced(DEFAULT_TEXT, R"("volume":30)", R"("volume" 30)"), false},
      {"missing comma", replaced(DEFAULT_TEXT, R"(30,"anim_bake")", R"(30 "anim_bake")"), false},
      {"single quotes", with("output_directory", "'x'"), false},
      // Whole-number fields.
      {"far_clip 4294967295", with("far_clip", "4294967295"), true,
       [](const Settings& s) { EXPECT_EQ(s.far_clip, 4294967295u); }},
      {"far_clip 10000.0", with("far_clip", "10000.0"), false},
      {"far_clip 1e4", with("far_clip", "1e4"), false},
      {"far_clip -1", with("far_clip", "-1"), false},
      {"far_clip 4294967296", with("far_clip", "4294967296"), false},
      {"far_clip 2^64", with("far_clip", "18446744073709551616"), false},
      {"far_clip leading zero", with("far_clip", "010000"), false},
      {"far_clip -0", with("far_clip", "-0"), true, [](const Settings& s) { EXPECT_EQ(s.far_clip, 0u); }},
      {"far_clip as string", with("far_clip", "\"10000\""), false},
      {"far_clip null", with("far_clip", "null"), false},
      {"version true", with("version", "true"), false},
      {"volume 0", with("volume", "0"), true, [](const Settings& s) { EXPECT_EQ(s.volume, 0u); }},
      {"load_settings 96", with("load_settings", "96"), true,
       [](const Settings& s) { EXPECT_EQ(s.load_settings, 96u); }},
      // Booleans and enumerations.
      {"bool as number", with("preview_overlay", "1"), false},
      {"bool as string", with("auto_scale", "\"true\""), false},
      {"bool upper case", with("anim_bake", "False"), false},
      {"bool cut", with("anim_bake", "fals"), false},
      {"bool followed by letters", with("anim_bake", "falsey"), false},
      {"enum lower case", with("preview_controls", "\"maya\""), false},
      {"enum Blender", with("preview_controls", "\"Blender\""), true,
       [](const Settings& s) { EXPECT_EQ(s.preview_controls, PreviewControls::Blender); }},
      {"enum as number", with("image_file_type", "1"), false},
      {"enum unknown name", with("image_normal_map_processing", "\"OpenGL\""), false},
      {"enum escaped", with("image_file_type", R"("\u0054ga")"), true,
       [](const Settings& s) { EXPECT_EQ(s.image_file_type, texture::ImageFileType::Tga); }},
      // Optional texts and lists.
      {"output_directory string", with("output_directory", R"("D:\\out")"), true,
       [](const Settings& s) { EXPECT_EQ(s.output_directory, std::optional<std::string>("D:\\out")); }},
      {"output_directory number", with("output_directory", "5"), false},
      {"output_directory missing", without("output_directory"), true,
       [](const Settings& s) { EXPECT_FALSE(s.output_directory); }},
      {"last_files empty", with("last_files", "[ ]"), true,
       [](const Settings& s) {
         // An empty list is kept as an empty vector, not as none; ASSERT here leaves only the
         // lambda.
         ASSERT_TRUE(s.last_files);
         EXPECT_TRUE(s.last_files->empty());
       }},
      {"last_files two", with("last_files", R"([ "a" , "b" ])"), true,
       [](const Settings& s) { EXPECT_EQ(s.last_files, (std::vector<std::string>{"a", "b"})); }},
      {"last_files with a number", with("last_files", R"(["a",1])"), false},
      {"last_files with null", with("last_files", "[null]"), false},
      {"last_files trailing comma", with("last_files", R"(["a",])"), false},
      {"last_files a string", with("last_files", R"("a")"), false},
      {"last_files missing", without("last_files"), true, [](const Settings& s) { EXPECT_FALSE(s.last_files); }},
      // Custom scale: any number to the nearest float.
      {"custom_scale 2", with("custom_scale", "2"), true,
       [](const Settings& s) { EXPECT_EQ(s.custom_scale, std::optional<float>(2.0f)); }},
      {"custom_scale -3", with("custom_scale", "-3"), true,
       [](const Settings& s) { EXPECT_EQ(s.custom_scale, std::optional<float>(-3.0f)); }},
      {"custom_scale 0.1", with("custom_scale", "0.1"), true,
       [](const Settings& s) { EXPECT_EQ(bits(*s.custom_scale), bits(0.1f)); }},
      {"custom_scale 2.5E-3", with("custom_scale", "2.5E-3"), true,
       [](const Settings& s) { EXPECT_EQ(bits(*s.custom_scale), bits(2.5e-3f)); }},
      {"custom_scale rounds to even", with("custom_scale", "16777217"), true,
       [](const Settings& s) { EXPECT_EQ(*s.custom_scale, 16777216.0f); }},
      {"custom_scale rounds once (not via double)", with("custom_scale", "1.00000005960464477550"), true,
       [](const Settings& s) { EXPECT_EQ(bits(*s.custom_scale), bits(1.0f) + 1); }},
      {"custom_scale largest float", with("custom_scale", "3.4028235e38"), true,
       [](const Settings& s) { EXPECT_EQ(*s.custom_scale, std::numeric_limits<float>::max()); }},
      {"custom_scale above the float range", with("custom_scale", "3.5e38"), true,
       [](const Settings& s) { EXPECT_EQ(*s.custom_scale, std::numeric_limits<float>::infinity()); }},
      {"custom_scale above the double range", with("custom_scale", "-1e400"), true,
       [](const Settings& s) { EXPECT_EQ(*s.custom_scale, -std::numeric_limits<float>::infinity()); }},
      {"custom_scale huge integer", with("custom_scale", "1" + std::string(60, '0')), true,
       [](const Settings& s) { EXPECT_EQ(*s.custom_scale, std::numeric_limits<float>::infinity()); }},
      {"custom_scale below the float range", with("custom_scale", "-1e-50"), true,
       [](const Settings& s) {
         // -1e-50 is below the smallest float and becomes zero, keeping its sign.
         EXPECT_EQ(*s.custom_scale, 0.0f);
         // signbit is needed because -0.0f == 0.0f compares true.
         EXPECT_TRUE(std::signbit(*s.custom_scale));
       }},
      {"custom_scale tiny with a point", with("custom_scale", "0.0000001e-40"), true,
       [](const Settings& s) { EXPECT_EQ(*s.custom_scale, 0.0f); }},
      {"custom_scale huge with a point", with("custom_scale", "12345.6789e99999999999999"), true,
       [](const Settings& s) { EXPECT_EQ(*s.custom_scale, std::numeric_limits<float>::infinity()); }},
      {"custom_scale smallest subnormal", with("custom_scale", "1e-45"), true,
       [](const Settings& s) { EXPECT_EQ(bits(*s.custom_scale), 1u); }},
      {"custom_scale -0", with("custom_scale", "-0"), true,
       [](const Settings& s) { EXPECT_EQ(bits(*s.custom_scale), 0x80000000u); }},
      {"custom_scale null", with("custom_scale", "null"), true, [](const Settings& s) { EXPECT_FALSE(s.custom_scale); }},
      {"custom_scale as string", with("custom_scale", "\"2\""), false},
      {"custom_scale bare point", with("custom_scale", "2."), false},
      {"custom_scale leading point", with("custom_scale", ".5"), false},
      {"custom_scale plus sign", with("custom_scale", "+2"), false},
      {"custom_scale exponent without digits", with("custom_scale", "2e"), false},
      {"custom_scale NaN", with("custom_scale", "NaN"), false},
      {"custom_scale Infinity", with("custom_scale", "Infinity"), false},
      // Keys: duplicates, unknown keys, escaped keys.
      {"duplicate key: the later wins", plus(R"("far_clip":20000)"), true,
       [](const Settings& s) { EXPECT_EQ(s.far_clip, 20000u); }},
      {"duplicate key: a later list wins", plus(R"("last_files":["a"])"), true,
       [](const Settings& s) { EXPECT_EQ(s.last_files, (std::vector<std::string>{"a"})); }},
      {"duplicate key: a later null wins", R"({"last_files":["x"],)" + DEFAULT_TEXT.substr(1), true,
       [](const Settings& s) { EXPECT_FALSE(s.last_files); }},
      {"duplicate key: an invalid earlier value fails", R"({"far_clip":-5,)" + DEFAULT_TEXT.substr(1), false},
      {"unknown key with an object", plus(R"("extra":{"a":[1,{"b":null,"c":[]}],"d":"e","f":{}})"), true},
      {"unknown key with an array", plus(R"("extra":[1, -2.5e3, true, false, null, "x", [[]], {}])"), true},
      {"unknown key with a deep array", plus("\"deep\":" + std::string(100000, '[') + std::string(100000, ']')), true},
      {"unknown key with an unclosed array", plus("\"deep\":" + std::string(1000, '[')), false},
      {"unknown key with a bad number", plus(R"("extra":01)"), false},
      {"unknown key with a bad literal", plus(R"("extra":tru)"), false},
      {"unknown key with a trailing comma", plus(R"("extra":[1,])"), false},
      {"unknown key with a number key", plus(R"("extra":{1:2})"), false},
      {"unknown key with a bad string", plus(R"("extra":"\q")"), false},
      {"unknown key mismatched brackets", plus(R"("extra":[})"), false},
      {"keys are case-sensitive", replaced(DEFAULT_TEXT, "\"far_clip\"", "\"Far_clip\""), false},
      {"escaped key", replaced(DEFAULT_TEXT, R"("far_clip":10000)", R"("\u0066ar_clip":7)"), true,
       [](const Settings& s) { EXPECT_EQ(s.far_clip, 7u); }},
      // Strings.
      {"escapes", with("output_directory", R"("q\"b\\s\/b\bf\fn\nr\rt\tu\u0041\u00e9\u20AC\uD83D\uDE00\u0000")"), true,
       [](const Settings& s) {
         EXPECT_EQ(*s.output_directory,
                   std::string("q\"b\\s/b\bf\fn\nr\rt\tuA\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") + std::string(1, '\0'));
       }},
      {"raw UTF-8", with("output_directory", "\"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\""), true,
       [](const Settings& s) { EXPECT_EQ(*s.output_directory, "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"); }},
      {"lone high surrogate", with("output_directory", R"("\uD800")"), false},
      {"high surrogate then a letter", with("output_directory", R"("\uD800\u0041")"), false},
      {"lone low surrogate", with("output_directory", R"("\uDC00")"), false},
      {"short \\u", with("output_directory", R"("\u00e")"), false},
      {"bad hex digit", with("output_directory", R"("\u00G0")"), false},
      {"unknown escape", with("output_directory", R"("\x41")"), false},
      {"raw control character", with("output_directory", "\"a\tb\""), false},
      {"raw DEL is fine", with("output_directory", "\"a\x7F\""), true},
      {"invalid UTF-8 byte", with("output_directory", "\"\xFF\""), false},
      {"overlong UTF-8", with("output_directory", "\"\xC0\xAF\""), false},
      {"UTF-8 surrogate", with("output_directory", "\"\xED\xA0\x80\""), false},
      {"cut UTF-8", with("output_directory", "\"\xE2\x82\""), false},
      {"invalid UTF-8 in a list", with("last_files", "[\"\xFE\"]"), false},
      {"invalid UTF-8 in an unknown key's value", plus("\"x\":\"\xFF\""), false},
      {"unterminated string", DEFAULT_TEXT.substr(0, DEFAULT_TEXT.find("Maya") + 4), false},
  };
  // The table is run in order, and each case is judged on its own without stopping at the first
  // failure.
  for (const auto& c : cases) {
    // Names the case in failures raised inside check lambdas, which carry no context of their own.
    SCOPED_TRACE(c.name);
    const auto read = settings_from_json(c.text);
    // Prints at most 300 characters because some texts are very long, such as the 200000-byte deep
    // array.
    EXPECT_EQ(read.has_value(), c.accepted) << c.text.substr(0, 300);
    // A rejected text has no record to check, so check runs only on success.
    if (read && c.check) c.check(*read);
  }
}

// Removing any one key must fail, except the three optional ones.
TEST(SettingsJson, OnlyTheThreeOptionalKeysMayBeMissing) {
  for (const char* key : KEYS) {
    const std::string name = key;
    const bool optional = name == "output_directory" || name == "custom_scale" || name == "last_files";
    EXPECT_EQ(settings_from_json(without(name)).has_value(), optional) << name;
  }
  // Removes all three optional members at once: output_directory through without, the other two by
  // cutting their exact "key":null, text, which works because neither is the last member.
  std::string text = without("output_directory");
  for (const char* key : {"custom_scale", "last_files"}) {
    const std::string marker = std::string("\"") + key + "\":null,";
    text.erase(text.find(marker), marker.size());
  }
  const auto read = settings_from_json(text);
  ASSERT_TRUE(read) << text;
  // Missing optional keys read as none, which equals the default record.
  EXPECT_EQ(*read, Settings{});
}

TEST(SettingsJson, UnknownKeysAreDroppedOnTheNextWrite) {
  // An unknown key, even with a nested value, is accepted but not kept: writing the record back
  // gives plain DEFAULT_TEXT.
  const auto read = settings_from_json(plus(R"("future":{"x":[1,2]})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(settings_to_json(*read), DEFAULT_TEXT);
}

TEST(SettingsJson, WriterEscapesTexts) {
  Settings s;
  std::string text;
  for (int c = 0; c < 0x20; ++c) text += static_cast<char>(c);
  // After the controls come a quote and a backslash, which are escaped, then a slash, DEL and
  // multi-byte UTF-8, which are written raw.
  text += "\"\\/\x7F\xC3\xA9\xF0\x9F\x98\x80";
  s.output_directory = text;
  s.last_files = std::vector<std::string>{"a\"b", "", "c\\d"};
  const std::string expected_directory =
      R"("\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
      R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f)"
      "\\\"\\\\/\x7F\xC3\xA9\xF0\x9F\x98\x80\"";
  const std::string json = settings_to_json(s);
  // The expected text is the default with two members swapped in: the escaped directory and the
  // written list.
  EXPECT_EQ(json, replaced(with("output_directory", expected_directory), R"("last_files":null)",
                           R"("last_files":["a\"b","","c\\d"])"));
  const auto read = settings_from_json(json);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, s);
}

TEST(SettingsJson, WriterReplacesIllFormedUtf8SoTheFileStaysReadable) {
  Settings s;
  // The writer replaces ill-formed bytes with the replacement character, so its output always
  // passes the strict reader.
  s.output_directory = "a\xFF" "b\xE2\x82";
  s.last_files = std::vector<std::string>{"\xC0\xAF"};
  const auto read = settings_from_json(settings_to_json(s));
  ASSERT_TRUE(read);
  // The cut sequence at the end gives one replacement, while the invalid byte before b gives its
  // own.
  EXPECT_EQ(*read->output_directory, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // The overlong pair gives two replacements, one for each byte.
  EXPECT_EQ(read->last_files, (std::vector<std::string>{"\xEF\xBF\xBD\xEF\xBF\xBD"}));
}

TEST(SettingsJson, CustomScaleWritesAsADoubleThatReadsBackTheSameFloat) {
  // Covers both zeros, the smallest subnormal, the smallest normal, the largest finite value of
  // each sign, the float just above 1, and values with no short decimal form.
  const float values[] = {2.0f,
                          0.1f,
                          -0.0f,
                          0.0f,
                          1e-5f,
                          2.5e16f,
                          39.37f,
                          123456.789f,
                          1.17549435e-38f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(),
                          std::nextafter(1.0f, 2.0f),
                          16777215.0f};
  for (float v : values) {
    Settings s;
    s.custom_scale = v;
    const std::string json = settings_to_json(s);
    const auto read = settings_from_json(json);
    ASSERT_TRUE(read) << json;
    ASSERT_TRUE(read->custom_scale) << json;
    // Comparing bits checks that -0.0f stays negative after the round trip.
    EXPECT_EQ(bits(*read->custom_scale), bits(v)) << json;
  }
  // Written widened: 0.1f is not 0.1.
  Settings s;
  s.custom_scale = 0.1f;
  // The float is widened to double before writing, so 0.1f appears as the double's longer digits,
  // which read back to the same float.
  EXPECT_NE(settings_to_json(s).find(R"("custom_scale":0.10000000149011612,)"), std::string::npos);
  s.custom_scale = 2.0f;
  // A whole value is written without a fraction or exponent: 2, not 2.0.
  EXPECT_EQ(settings_to_json(s), with("custom_scale", "2"));
}

TEST(SettingsJson, NonFiniteCustomScaleWritesNullAndReadsBackAsNone) {
  // JSON has no form for infinities or NaN, so each is written as null; the text equals the
  // default and reads back as none.
  for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()}) {
    Settings s;
    s.custom_scale = v;
    const std::string json = settings_to_json(s);
    EXPECT_EQ(json, DEFAULT_TEXT);
    const auto read = settings_from_json(json);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->custom_scale);
  }
}

}  // namespace
}  // namespace vantor::app
