#pragma once
// Writes an animation as a Cast file: root, meta, and one animation node holding a curve node
// per component of every non-notification curve (in curve order), then a notification track
// per notification curve, then the mode overrides. Key frames are stored as u8, u16 or u32,
// whichever holds the curve's largest frame.

#include <filesystem>
#include <span>
#include <string_view>

#include "vantor/animation/animation.h"
#include "vantor/cast/cast_node.h"
#include "vantor/core/error.h"

namespace vantor::animation {

// The whole Cast tree of `animation`; a failed reservation of a key buffer is an error.
Result<cast::CastNode> build_animation_cast(const Animation& animation);

// Writes `animation` to `path` with its extension set to "cast", creating or replacing the
// file. Returns the first failure (a reservation, creating, writing or flushing the file).
Result<void> save_animation_cast(std::filesystem::path path, const Animation& animation);

// Writes one file per distinct type in `types` to `folder` / `file_name` with the type's
// extension (replacing one the name has). The formats run in parallel; none starts after a
// failure, and the first failure found is the result (files already written stay). An empty
// list writes nothing and succeeds. `file_name` must already be a safe file name; an empty one,
// "." or "..", or one holding a separator is an InvalidArgument error.
Result<void> write_animation_files(const Animation& animation, const std::filesystem::path& folder,
                                   std::string_view file_name, std::span<const AnimationFileType> types);

}  // namespace vantor::animation
