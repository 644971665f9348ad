#pragma once
// The MEL bind script of a Maya export: run inside Maya after opening the scene, it strips
// namespaces from every node, creates one skin cluster per mesh bound to the joints its
// vertices use and sets every vertex's weights.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"
#include "vantor/model/model.h"

namespace vantor::model {

// The script's path: "{model name}_BIND.mel" in the folder of `base`.
std::filesystem::path maya_bind_script_path(const std::filesystem::path& base, std::string_view model_name);

// Writes the bind script of `model` to `file` and finishes it; the first failure stops it.
// Every influence must name a bone below the bone count.
Result<void> write_maya_bind_script(const Model& model, BufferedFileWriter& file, std::uint32_t model_hash);

}  // namespace vantor::model
