#pragma once
// The program's one persisted record: which asset kinds a load reads, which formats an export
// writes, image and material handling, the output folder, the preview's behaviour and the last
// loaded files; its JSON file in the configuration folder; the default output folder.
//
// Copies are deep (`Settings` owns its texts and its list); a job works on its own copy. Flag
// words keep every bit they are given: bits without a name are stored and written back.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantor/core/error.h"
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

// --- the settings file ---
//
// One JSON object (RFC 8259, UTF-8) with the record's 18 keys in field order, written compactly.
// Reading is strict: one object and nothing after it but white space (a byte-order mark is not
// white space); whole-number fields are integer literals from 0 to 4294967295; enumerations are
// their exact names; unknown keys are skipped whatever their value; a repeated key replaces the
// earlier value; only `output_directory`, `custom_scale` and `last_files` may be missing. Texts
// must be UTF-8. Writing turns a custom scale that is not finite into null, and ill-formed UTF-8
// in a text into U+FFFD, so that everything written reads back.

// The record in `text`, or none when the text breaks any rule of the file.
std::optional<Settings> settings_from_json(std::string_view text);

// The compact JSON text of `settings` (no white space, no final line break).
std::string settings_to_json(const Settings& settings);

// The configuration folder under the user's roaming application-data folder `roaming`
// (roaming/Marrowgate/Toolhaven/config), or "./" when that folder is unknown (none).
std::filesystem::path config_dir_under(const std::optional<std::filesystem::path>& roaming);

// The configuration folder for the current environment (the roaming folder looked up now).
std::filesystem::path compute_config_dir();

// The configuration folder of this process, `compute_config_dir` on the first call (from any thread) and the
// same afterwards; never fails ("./" when the roaming folder cannot be found).
const std::filesystem::path& config_dir();

// The folder "exported_files" beside the executable at `executable`, or "./exported_files" when
// that path is unknown (none) or has no parent.
std::filesystem::path output_directory_beside(const std::optional<std::filesystem::path>& executable);

// The default export folder of this process ("exported_files" beside the running executable),
// computed on the first call (from any thread) and the same afterwards.
const std::filesystem::path& default_output_directory();

// The settings file in `folder` for the program `app_name`: its name lower-cased (full Unicode)
// with the extension "dat" ("talvex" gives folder/talvex.dat).
std::filesystem::path settings_file_path(const std::filesystem::path& folder, std::string_view app_name);

// The largest settings file that is read (4 MiB). A real one holds a few hundred bytes, a few
// kilobytes with a long list of last files; anything larger is not a settings file.
inline constexpr std::uint64_t SETTINGS_FILE_LIMIT = std::uint64_t{4} << 20;

// The record in the settings file at `path`; none when the file is missing, unreadable or invalid,
// not a regular file (a FIFO or a device is not waited for or read), or larger than
// SETTINGS_FILE_LIMIT (decided from the opened file, also when it grows while being read).
std::optional<Settings> read_settings_file(const std::filesystem::path& path);

// Writes `settings` to the file at `path`, creating its missing folders. When `path` is a
// symbolic link, the link stays and the file it names (through any chain of links, at most 40)
// is written instead. The file is replaced in one step: on any failure it keeps its previous
// contents. A replaced file keeps its permission bits, and its owner and group where the process
// may set them (root may; another user keeps the group where it is one of theirs; a refusal is no
// error); one without write permission for its owner is not written (an Io error EACCES naming
// it), whoever runs the program. A new file gets 0644 less the umask and belongs to the process.
Result<void> save_settings_file(const std::filesystem::path& path, const Settings& settings);

}  // namespace vantor::app
