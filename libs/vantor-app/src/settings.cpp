#include "vantor/app/settings.h"

#include <unicode/ustring.h>

#include <array>

namespace vantor::app {

namespace {

// `bytes` as valid UTF-8: each ill-formed part becomes one U+FFFD.
std::string to_utf8_lossy(std::string_view bytes) {
  if (bytes.size() > (std::size_t{1} << 28)) return std::string(bytes.size(), '?');  // never a path
  // UTF-8 -> UTF-16 with substitution -> UTF-8. A UTF-16 text is at most as long as the bytes.
  std::u16string wide(bytes.size(), u'\0');
  int32_t wide_length = 0;
  int32_t substitutions = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wide_length, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, &substitutions, &status);
  if (U_FAILURE(status)) return std::string(bytes.size(), '?');
  if (substitutions == 0) return std::string(bytes);
  std::string out(static_cast<std::size_t>(wide_length) * 3, '\0');
  int32_t out_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, wide.data(), wide_length,
              &status);
  if (U_FAILURE(status)) return std::string(bytes.size(), '?');
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

}  // namespace

std::vector<std::uint8_t> flags_to_indices(std::uint32_t model_settings) {
  static constexpr std::array<std::uint32_t, 7> FLAGS = {
      ModelSettings::EXPORT_OBJ,  ModelSettings::EXPORT_SMD,  ModelSettings::EXPORT_XNA_LARA,
      ModelSettings::EXPORT_XMODEL, ModelSettings::EXPORT_CAST, ModelSettings::EXPORT_MAYA,
      ModelSettings::EXPORT_FBX};
  std::vector<std::uint8_t> indices;
  for (std::size_t i = 0; i < FLAGS.size(); ++i) {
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
  for (const auto& path : *files) texts.push_back(to_utf8_lossy(path.native()));
  settings.last_files = std::move(texts);
}

}  // namespace vantor::app
