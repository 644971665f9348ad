/*
 * Turns the model_settings bit mask into positions in a fixed list of seven export flags, and
 * stores a list of paths in the settings as text, or clears that list when none is given.
 */
#include "vantor/app/settings.h"

#include <array>

#include "vantor/core/unicode.h"

namespace vantor::app {

std::vector<std::uint8_t> flags_to_indices(std::uint32_t model_settings) {
  static constexpr std::array<std::uint32_t, 7> FLAGS = {
      ModelSettings::EXPORT_OBJ,  ModelSettings::EXPORT_SMD,  ModelSettings::EXPORT_XNA_LARA,
      ModelSettings::EXPORT_XMODEL, ModelSettings::EXPORT_CAST, ModelSettings::EXPORT_MAYA,
      ModelSettings::EXPORT_FBX};
  std::vector<std::uint8_t> indices;
  for (std::size_t i = 0; i < FLAGS.size(); ++i) {
    // Positions follow FLAGS: a mask with only EXPORT_SMD and EXPORT_FBX gives {1, 6}.
    if (model_settings & FLAGS[i]) indices.push_back(static_cast<std::uint8_t>(i));
  }
  return indices;
}

void set_last_files(Settings& settings, std::optional<std::span<const std::filesystem::path>> files) {
  if (!files) {
    settings.last_files.reset();
    return;
  }
  std::vector<std::string> texts;
  texts.reserve(files->size());
  for (const auto& path : *files) texts.push_back(utf8_lossy(path.native()));
  settings.last_files = std::move(texts);
}

}  // namespace vantor::app
