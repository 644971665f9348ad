// The settings file's JSON: a strict reader of exactly the record's shape and a compact writer.
//
// The reader is a small one of our own rather than a general JSON library, because the file's
// rules are narrower than what libraries accept: no byte-order mark, integer literals only for
// the whole-number fields, any number (also beyond the double range) for the custom scale, a
// later duplicate key replacing the earlier one. Unknown keys are skipped with a loop over an
// explicit stack, so deep nesting costs memory, not the call stack.

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantor/app/settings.h"
#include "vantor/core/unicode.h"

#include "float_literal.h"

namespace vantor::app {

namespace {

constexpr std::array<std::string_view, 2> PREVIEW_CONTROLS_NAMES = {"Maya", "Blender"};
constexpr std::array<std::string_view, 3> MATERIAL_PROCESSING_NAMES = {"Skip", "InModelFolder",
                                                                        "InMaterialFolder"};
constexpr std::array<std::string_view, 3> NORMAL_MAP_NAMES = {"None", "OpenGl", "DirectX"};
constexpr std::array<texture::ImageFileType, 5> IMAGE_FILE_TYPES = {
    texture::ImageFileType::Dds, texture::ImageFileType::Png, texture::ImageFileType::Tiff,
    texture::ImageFileType::Tga, texture::ImageFileType::Pvr};

// The record's keys in field order; the reader marks which it has seen by this index.
enum Key : std::uint8_t {
  VERSION,
  LOAD_SETTINGS,
  MODEL_SETTINGS,
  MODEL_MATERIAL_PROCESSING,
  ANIM_SETTINGS,
  AUDIO_SETTINGS,
  IMAGE_FILE_TYPE,
  IMAGE_NORMAL_MAP_PROCESSING,
  OUTPUT_DIRECTORY,
  PREVIEW_CONTROLS,
  PREVIEW_OVERLAY,
  AUTO_SCALE,
  FAR_CLIP,
  PREVIEW_WINDOW,
  CUSTOM_SCALE,
  LAST_FILES,
  VOLUME,
  ANIM_BAKE,
  KEY_COUNT,
};

constexpr std::array<std::string_view, KEY_COUNT> KEY_NAMES = {
    "version",         "load_settings",
    "model_settings",  "model_material_processing",
    "anim_settings",   "audio_settings",
    "image_file_type", "image_normal_map_processing",
    "output_directory", "preview_controls",
    "preview_overlay", "auto_scale",
    "far_clip",        "preview_window",
    "custom_scale",    "last_files",
    "volume",          "anim_bake",
};

// A JSON number as it stands in the text.
struct NumberLiteral {
  std::string_view text;
  bool negative = false;
  bool integer = true;        // no fraction and no exponent
  std::string_view digits;    // the integer part's digits
};

class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  void skip_white_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool at_end() const { return p_ == end_; }
  // Takes `c` (after white space) when it comes next.
  bool take(char c) {
    skip_white_space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool peek_is(char c) {
    skip_white_space();
    return p_ != end_ && *p_ == c;
  }
  bool take_literal(std::string_view word) {
    skip_white_space();
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // A JSON string into `out` (decoded); false when it breaks RFC 8259 or is not UTF-8.
  bool read_string(std::string& out) {
    out.clear();
    if (!take('"')) return false;
    for (;;) {
      const char* run = p_;
      while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_++ == '"') break;
      if (p_ == end_) return false;
      switch (*p_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t unit = 0;
          if (!read_hex4(unit)) return false;
          char32_t code_point = unit;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          vantor::append_utf8(out, code_point);
          break;
        }
        default:
          return false;
      }
    }
    // Escapes give whole characters, so the result is UTF-8 exactly when every raw run is.
    return is_utf8(out);
  }

  // A JSON number's literal (grammar checked, value not converted).
  std::optional<NumberLiteral> read_number() {
    skip_white_space();
    NumberLiteral n;
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') {
      n.negative = true;
      ++p_;
    }
    const char* digits = p_;
    if (p_ == end_ || !is_digit(*p_)) return std::nullopt;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    n.digits = std::string_view(digits, static_cast<std::size_t>(p_ - digits));
    if (p_ != end_ && *p_ == '.') {
      n.integer = false;
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) return std::nullopt;
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      n.integer = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !is_digit(*p_)) return std::nullopt;
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    n.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return n;
  }

  // Any JSON value, checked and dropped.
  bool skip_value() {
    std::vector<char> open;  // '{' or '[' for every container we are inside
    std::string scratch;
    for (;;) {
      // One value.
      skip_white_space();
      if (p_ == end_) return false;
      const char c = *p_;
      if (c == '{' || c == '[') {
        ++p_;
        if (take(c == '{' ? '}' : ']')) {
          // An empty container is a whole value.
        } else {
          open.push_back(c);
          if (c == '{' && !(read_string(scratch) && take(':'))) return false;
          continue;
        }
      } else if (c == '"') {
        if (!read_string(scratch)) return false;
      } else if (c == 't' || c == 'f' || c == 'n') {
        if (!take_literal("true") && !take_literal("false") && !take_literal("null")) return false;
      } else if (!read_number()) {
        return false;
      }
      // After a value: more members or elements, or the end of containers.
      for (;;) {
        if (open.empty()) return true;
        const char container = open.back();
        if (take(',')) {
          if (container == '{' && !(read_string(scratch) && take(':'))) return false;
          break;
        }
        if (!take(container == '{' ? '}' : ']')) return false;
        open.pop_back();
      }
    }
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool read_hex4(std::uint32_t& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      std::uint32_t d;
      if (c >= '0' && c <= '9') {
        d = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      value = value * 16 + d;
    }
    return true;
  }

  const char* p_;
  const char* end_;
};

// An integer literal from 0 to 4294967295 ("-0" is 0).
std::optional<std::uint32_t> read_u32(Reader& reader) {
  const auto n = reader.read_number();
  if (!n || !n->integer) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : n->digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  if (n->negative && value != 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Any number literal, to the nearest float.
std::optional<float> read_f32(Reader& reader) {
  const auto n = reader.read_number();
  if (!n) return std::nullopt;
  return detail::nearest_float(n->text);
}

std::optional<bool> read_bool(Reader& reader) {
  if (reader.take_literal("true")) return true;
  if (reader.take_literal("false")) return false;
  return std::nullopt;
}

// The index of the string value in `names`.
template <std::size_t N>
std::optional<std::size_t> read_name(Reader& reader, const std::array<std::string_view, N>& names,
                                     std::string& scratch) {
  if (!reader.read_string(scratch)) return std::nullopt;
  for (std::size_t i = 0; i < N; ++i) {
    if (scratch == names[i]) return i;
  }
  return std::nullopt;
}

std::optional<texture::ImageFileType> read_image_file_type(Reader& reader, std::string& scratch) {
  if (!reader.read_string(scratch)) return std::nullopt;
  for (auto type : IMAGE_FILE_TYPES) {
    if (scratch == texture::image_file_type_text(type)) return type;
  }
  return std::nullopt;
}

// The value of key `key` into `s`; false when it is not of the key's type.
bool read_member(Reader& reader, Key key, Settings& s, std::string& scratch) {
  const auto u32_into = [&](std::uint32_t& field) {
    auto v = read_u32(reader);
    if (v) field = *v;
    return v.has_value();
  };
  const auto bool_into = [&](bool& field) {
    auto v = read_bool(reader);
    if (v) field = *v;
    return v.has_value();
  };
  switch (key) {
    case VERSION: return u32_into(s.version);
    case LOAD_SETTINGS: return u32_into(s.load_settings);
    case MODEL_SETTINGS: return u32_into(s.model_settings);
    case ANIM_SETTINGS: return u32_into(s.anim_settings);
    case AUDIO_SETTINGS: return u32_into(s.audio_settings);
    case FAR_CLIP: return u32_into(s.far_clip);
    case VOLUME: return u32_into(s.volume);
    case PREVIEW_OVERLAY: return bool_into(s.preview_overlay);
    case AUTO_SCALE: return bool_into(s.auto_scale);
    case PREVIEW_WINDOW: return bool_into(s.preview_window);
    case ANIM_BAKE: return bool_into(s.anim_bake);
    case MODEL_MATERIAL_PROCESSING: {
      auto i = read_name(reader, MATERIAL_PROCESSING_NAMES, scratch);
      if (i) s.model_material_processing = static_cast<ModelMaterialProcessing>(*i);
      return i.has_value();
    }
    case IMAGE_NORMAL_MAP_PROCESSING: {
      auto i = read_name(reader, NORMAL_MAP_NAMES, scratch);
      if (i) s.image_normal_map_processing = static_cast<ImageNormalMapProcessing>(*i);
      return i.has_value();
    }
    case PREVIEW_CONTROLS: {
      auto i = read_name(reader, PREVIEW_CONTROLS_NAMES, scratch);
      if (i) s.preview_controls = static_cast<PreviewControls>(*i);
      return i.has_value();
    }
    case IMAGE_FILE_TYPE: {
      auto type = read_image_file_type(reader, scratch);
      if (type) s.image_file_type = *type;
      return type.has_value();
    }
    case OUTPUT_DIRECTORY:
      if (reader.take_literal("null")) {
        s.output_directory.reset();
        return true;
      }
      if (!reader.read_string(scratch)) return false;
      s.output_directory = scratch;
      return true;
    case CUSTOM_SCALE: {
      if (reader.take_literal("null")) {
        s.custom_scale.reset();
        return true;
      }
      auto v = read_f32(reader);
      if (v) s.custom_scale = *v;
      return v.has_value();
    }
    case LAST_FILES: {
      if (reader.take_literal("null")) {
        s.last_files.reset();
        return true;
      }
      if (!reader.take('[')) return false;
      std::vector<std::string> files;
      if (!reader.take(']')) {
        do {
          if (!reader.read_string(scratch)) return false;
          files.push_back(scratch);
        } while (reader.take(','));
        if (!reader.take(']')) return false;
      }
      s.last_files = std::move(files);
      return true;
    }
    case KEY_COUNT: break;
  }
  return false;
}

// --- writing ---

void write_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  // A text that is not UTF-8 would make the whole file unreadable: its ill-formed bytes are
  // written as U+FFFD instead.
  std::string valid;
  if (!is_utf8(text)) {
    valid = utf8_lossy(text);
    text = valid;
  }
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += HEX[c >> 4];
          out += HEX[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void write_u32(std::string& out, std::uint32_t v) {
  char digits[16];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

// Widened to a double and written with the shortest digits that read back as that double.
void write_scale(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char digits[64];
  const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<double>(v));
  out.append(digits, r.ptr);
}

// The name of enumeration value `v`; a value outside the list (never produced by this program)
// is written as the first name, so the file stays readable.
template <std::size_t N>
std::string_view name_of(const std::array<std::string_view, N>& names, std::uint8_t v) {
  return v < N ? names[v] : names[0];
}

}  // namespace

std::optional<Settings> settings_from_json(std::string_view text) {
  Reader reader(text);
  Settings s;
  std::array<bool, KEY_COUNT> seen{};
  std::string key;
  std::string scratch;
  if (!reader.take('{')) return std::nullopt;
  if (!reader.take('}')) {
    do {
      if (!reader.read_string(key) || !reader.take(':')) return std::nullopt;
      std::size_t k = 0;
      while (k < KEY_COUNT && key != KEY_NAMES[k]) ++k;
      if (k == KEY_COUNT) {
        if (!reader.skip_value()) return std::nullopt;
        continue;
      }
      if (!read_member(reader, static_cast<Key>(k), s, scratch)) return std::nullopt;
      seen[k] = true;
    } while (reader.take(','));
    if (!reader.take('}')) return std::nullopt;
  }
  reader.skip_white_space();
  if (!reader.at_end()) return std::nullopt;
  for (std::size_t k = 0; k < KEY_COUNT; ++k) {
    if (!seen[k] && k != OUTPUT_DIRECTORY && k != CUSTOM_SCALE && k != LAST_FILES) return std::nullopt;
  }
  return s;
}

std::string settings_to_json(const Settings& s) {
  std::string out;
  out.reserve(512);
  const auto key = [&](Key k) {
    out += k == VERSION ? "{\"" : ",\"";
    out += KEY_NAMES[k];
    out += "\":";
  };
  const auto boolean = [&](bool v) { out += v ? "true" : "false"; };
  const auto name = [&](std::string_view v) {
    out += '"';
    out += v;
    out += '"';
  };
  key(VERSION); write_u32(out, s.version);
  key(LOAD_SETTINGS); write_u32(out, s.load_settings);
  key(MODEL_SETTINGS); write_u32(out, s.model_settings);
  key(MODEL_MATERIAL_PROCESSING);
  name(name_of(MATERIAL_PROCESSING_NAMES, static_cast<std::uint8_t>(s.model_material_processing)));
  key(ANIM_SETTINGS); write_u32(out, s.anim_settings);
  key(AUDIO_SETTINGS); write_u32(out, s.audio_settings);
  key(IMAGE_FILE_TYPE);
  const auto type_index = static_cast<std::uint8_t>(s.image_file_type);
  name(texture::image_file_type_text(type_index < IMAGE_FILE_TYPES.size() ? s.image_file_type
                                                                            : IMAGE_FILE_TYPES[0]));
  key(IMAGE_NORMAL_MAP_PROCESSING);
  name(name_of(NORMAL_MAP_NAMES, static_cast<std::uint8_t>(s.image_normal_map_processing)));
  key(OUTPUT_DIRECTORY);
  if (s.output_directory) {
    write_string(out, *s.output_directory);
  } else {
    out += "null";
  }
  key(PREVIEW_CONTROLS); name(name_of(PREVIEW_CONTROLS_NAMES, static_cast<std::uint8_t>(s.preview_controls)));
  key(PREVIEW_OVERLAY); boolean(s.preview_overlay);
  key(AUTO_SCALE); boolean(s.auto_scale);
  key(FAR_CLIP); write_u32(out, s.far_clip);
  key(PREVIEW_WINDOW); boolean(s.preview_window);
  key(CUSTOM_SCALE);
  if (s.custom_scale) {
    write_scale(out, *s.custom_scale);
  } else {
    out += "null";
  }
  key(LAST_FILES);
  if (s.last_files) {
    out += '[';
    for (std::size_t i = 0; i < s.last_files->size(); ++i) {
      if (i) out += ',';
      write_string(out, (*s.last_files)[i]);
    }
    out += ']';
  } else {
    out += "null";
  }
  key(VOLUME); write_u32(out, s.volume);
  key(ANIM_BAKE); boolean(s.anim_bake);
  out += '}';
  return out;
}

}  // namespace vantor::app
