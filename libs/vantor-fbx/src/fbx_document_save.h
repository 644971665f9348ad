#pragma once
// The save procedure with its offset limit as a parameter, so tests can show the refusal of an
// oversized file without building a 4 GiB tree.

#include <cstdint>
#include <filesystem>

#include "vantor/core/error.h"
#include "vantor/fbx/fbx_document.h"

namespace vantor::fbx {

// FbxDocument::save with `max_offset` in place of FBX_MAX_OFFSET.
Result<void> save_fbx_document(FbxDocument& document, const std::filesystem::path& path, std::uint64_t max_offset);

}  // namespace vantor::fbx
