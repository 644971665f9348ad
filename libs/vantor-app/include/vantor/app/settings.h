#pragma once
// The program's one persisted record: which asset kinds a load reads, which formats an export
// writes, image and material handling, the output folder, the preview's behaviour and the last
// loaded files.
//
// Copies are deep (`Settings` owns its texts and its list); a job works on its own copy. Flag
// words keep every bit they are given: bits without a name are stored and written back.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vantor/core/shared_types.h"
#include "vantor/texture/image_format.h"

namespace vantor::app {

// Bits of `Settings::load_settings`: the asset kinds a load reads. Bit 4 (0x10) has no name: the
// default sets it, it selects nothing, and it counts when deciding whether a change asks for a
// reload.
struct LoadSettings {
  static constexpr std::uint32_t LOAD_MODELS = 0x01;
  static constexpr std::uint32_t LOAD_IMAGES = 0x02;
  static constexpr std::uint32_t LOAD_MATERIALS = 0x04;
  static constexpr std::uint32_t LOAD_ANIMATIONS = 0x08;
  static constexpr std::uint32_t LOAD_RAW_FILES = 0x20;
  static constexpr std::uint32_t RAW_FILES_ONLY = 0x40;
};

// Bits of `Settings::model_settings`: the model formats an export writes (bit 4 is unused).
struct ModelSettings {
  static constexpr std::uint32_t EXPORT_OBJ = 0x01;
  static constexpr std::uint32_t EXPORT_SMD = 0x02;
  static constexpr std::uint32_t EXPORT_XNA_LARA = 0x04;
  static constexpr std::uint32_t EXPORT_XMODEL = 0x08;
  static constexpr std::uint32_t EXPORT_CAST = 0x20;
  static constexpr std::uint32_t EXPORT_MAYA = 0x40;
  static constexpr std::uint32_t EXPORT_FBX = 0x80;
};

// Bits of `Settings::anim_settings`: the animation formats an export writes.
struct AnimSettings {
  static constexpr std::uint32_t EXPORT_CAST = 0x02;
};

// Where a model export puts its material textures.
enum class ModelMaterialProcessing : std::uint8_t { Skip = 0, InModelFolder = 1, InMaterialFolder = 2 };

// The settings record. Fields in this order are also the keys of the settings file, in order.
struct Settings {
  std::uint32_t version = 1;  // format number, stored and written back
  std::uint32_t load_settings = 0x1F;
  std::uint32_t model_settings = ModelSettings::EXPORT_CAST;
  ModelMaterialProcessing model_material_processing = ModelMaterialProcessing::InModelFolder;
  std::uint32_t anim_settings = AnimSettings::EXPORT_CAST;
  std::uint32_t audio_settings = 1;  // no control; kept and written back
  texture::ImageFileType image_file_type = texture::ImageFileType::Png;
  ImageNormalMapProcessing image_normal_map_processing = ImageNormalMapProcessing::OpenGl;
  std::optional<std::string> output_directory;  // none: `default_output_directory()`
  PreviewControls preview_controls = PreviewControls::Maya;
  bool preview_overlay = true;
  bool auto_scale = true;
  std::uint32_t far_clip = 10000;
  bool preview_window = false;
  std::optional<float> custom_scale;
  std::optional<std::vector<std::string>> last_files;  // UTF-8 paths of the last load, in order
  std::uint32_t volume = 30;  // no control; kept and written back
  bool anim_bake = false;     // no control; kept and written back

  // Field by field; a NaN custom scale is never equal.
  friend bool operator==(const Settings&, const Settings&) = default;
};

// A deep copy of `settings` for a background job.
inline Settings settings_clone(const Settings& settings) { return settings; }

// The model format indices (0 OBJ, 1 SMD, 2 XNALara, 3 xmodel_export, 4 Cast, 5 Maya, 6 FBX) of
// the bits set in `model_settings`, in ascending bit order; bit 4 and bits above 7 add nothing.
std::vector<std::uint8_t> flags_to_indices(std::uint32_t model_settings);

// Sets `last_files` to the paths as UTF-8 text in order (none gives none); bytes that do not
// form a valid character become U+FFFD.
void set_last_files(Settings& settings, std::optional<std::span<const std::filesystem::path>> files);

}  // namespace vantor::app
