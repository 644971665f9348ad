// Fuzzes the settings file: the strict reader on any text, and the writer on any record.
//
// A text that reads must write back to a text that reads again to the same record (a custom
// scale that is not finite becomes none) and writes the same text once more. A record made from
// the input bytes (texts that need not be UTF-8, any float) must always write a text that reads.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vantor/app/settings.h"
#include "vantor/core/unicode.h"

namespace {

using vantor::app::Settings;

Settings normalized(Settings s) {
  if (s.custom_scale && !std::isfinite(*s.custom_scale)) s.custom_scale.reset();
  if (s.output_directory) s.output_directory = vantor::utf8_lossy(*s.output_directory);
  if (s.last_files) {
    for (auto& file : *s.last_files) file = vantor::utf8_lossy(file);
  }
  return s;
}

// Identical records, with custom scales compared bit for bit.
bool same(const Settings& a, const Settings& b) {
  Settings a2 = a, b2 = b;
  const bool same_scale = a.custom_scale.has_value() == b.custom_scale.has_value() &&
                          (!a.custom_scale || std::bit_cast<std::uint32_t>(*a.custom_scale) ==
                                                  std::bit_cast<std::uint32_t>(*b.custom_scale));
  a2.custom_scale.reset();
  b2.custom_scale.reset();
  return same_scale && a2 == b2;
}

void check_round_trip(const Settings& record) {
  const std::string text = vantor::app::settings_to_json(record);
  const auto again = vantor::app::settings_from_json(text);
  if (!again) __builtin_trap();
  if (!same(*again, normalized(record))) __builtin_trap();
  if (vantor::app::settings_to_json(*again) != text) __builtin_trap();
}

// A record whose every field comes from the input bytes.
Settings record_from_bytes(const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[32] = {};
  std::memcpy(head, data, size < sizeof head ? size : sizeof head);
  const auto u32 = [&](int at) {
    std::uint32_t v;
    std::memcpy(&v, head + at, 4);
    return v;
  };
  Settings s;
  s.version = u32(0);
  s.load_settings = u32(4);
  s.model_settings = u32(8);
  s.far_clip = u32(12);
  s.volume = u32(16) ^ u32(0);
  std::uint32_t scale_bits = u32(20);
  if (head[24] & 1) s.custom_scale = std::bit_cast<float>(scale_bits);
  s.model_material_processing = static_cast<vantor::app::ModelMaterialProcessing>(head[25] % 3);
  s.image_file_type = static_cast<vantor::texture::ImageFileType>(head[26] % 5);
  s.image_normal_map_processing = static_cast<vantor::ImageNormalMapProcessing>(head[27] % 3);
  s.preview_controls = static_cast<vantor::PreviewControls>(head[28] % 2);
  s.preview_overlay = head[29] & 1;
  s.auto_scale = head[29] & 2;
  s.preview_window = head[29] & 4;
  s.anim_bake = head[29] & 8;
  const std::string rest(reinterpret_cast<const char*>(data) + (size < 32 ? size : 32), size < 32 ? 0 : size - 32);
  if (head[30] & 1) s.output_directory = rest;
  if (head[30] & 2) {
    std::vector<std::string> files;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
      if (i == rest.size() || rest[i] == '\n') {
        files.push_back(rest.substr(start, i - start));
        start = i + 1;
      }
    }
    s.last_files = std::move(files);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto read = vantor::app::settings_from_json(text)) check_round_trip(*read);
  check_round_trip(record_from_bytes(data, size));
  return 0;
}
