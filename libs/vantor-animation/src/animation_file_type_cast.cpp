/*
 * Builds the Cast tree of an Animation and writes it to disk. build_animation_cast adds meta and
 * one animation node, then walks the curves twice: first it adds one or three curve nodes per
 * non-notification curve through add_curve, then one track per notification curve, and finally one
 * node per mode override. save_animation_cast builds that tree and saves it as .cast.
 * write_animation_files deduplicates the requested types, checks the name and runs one save per
 * type through detail::for_each_until_failure.
 */
#include "vantor/animation/animation_file_type_cast.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "first_failure.h"
#include "vantor/cast/cast_node.h"
#include "vantor/model/model_file_type_cast.h"
#include "vantor/core/path.h"

namespace vantor::animation {
namespace {

using cast::CastId;
using cast::CastNode;
using cast::CastProperty;
using cast::CastPropertyId;

// The narrowest frame type that holds `largest`.
CastPropertyId frame_type(std::uint32_t largest) {
  // The width is picked from the largest frame alone, so every key of the curve fits: 255 gives
  // Byte, 256 gives Short and 65536 gives Integer32.
  if (largest <= 0xFF) return CastPropertyId::Byte;
  if (largest <= 0xFFFF) return CastPropertyId::Short;
  return CastPropertyId::Integer32;
}

// `type` must come from frame_type over the same keys, so the casts drop no bits; any other type,
// Integer32 included, falls to the 32-bit push.
void push_frame(CastProperty& frames, CastPropertyId type, std::uint32_t frame) {
  switch (type) {
    case CastPropertyId::Byte: frames.push_u8(static_cast<std::uint8_t>(frame)); break;
    case CastPropertyId::Short: frames.push_u16(static_cast<std::uint16_t>(frame)); break;
    default: frames.push_u32(frame); break;
  }
}

// One curve node for one component: "nn", "m", "kp", then "kb" and "kv" filled side by side.
// `push_value` appends the component of one key to "kv".
template <class Key, class PushValue>
Result<void> add_curve_node(CastNode& animation_node, const AnimationCurve& curve, std::string_view key_property,
                            CastPropertyId frames_type, CastPropertyId values_type, const std::vector<Key>& keys,
                            PushValue push_value) {
  CastNode& node = animation_node.add_child(CastId::Curve);
  cast::add_string(node, "nn", curve.name);
  cast::add_string(node, "m", curve_mode_name(curve.mode));
  cast::add_string(node, "kp", key_property);
  // The frame and value buffers are created together, which gives the property order nn, m, kp,
  // kb, kv.
  auto [frames, values] = node.create_property_pair(frames_type, "kb", values_type, "kv");
  // Both buffers are reserved before any key is pushed, so a failed reservation returns before the
  // loop, and build_animation_cast then drops the whole tree.
  if (auto reserved = frames.reserve(keys.size()); !reserved) return reserved;
  if (auto reserved = values.reserve(keys.size()); !reserved) return reserved;
  // Each key adds one frame and one value in stored order, so kb and kv always hold the same
  // count; keys are neither sorted nor deduplicated.
  for (const Key& key : keys) {
    push_frame(frames, frames_type, key.frame);
    push_value(values, key.value);
  }
  return {};
}

template <class Key>
std::uint32_t largest_frame(const std::vector<Key>& keys) {
  // Starts at zero, so a curve without keys reports 0 and gets Byte frames with empty buffers.
  std::uint32_t largest = 0;
  for (const Key& key : keys) largest = std::max(largest, key.frame);
  return largest;
}

Result<void> add_curve(CastNode& node, const AnimationCurve& curve) {
  return std::visit(
      [&](const auto& property) -> Result<void> {
        using T = std::decay_t<decltype(property)>;
        const auto& keys = property.keys;
        // Computed once per curve, so the three component nodes of a translation or scale curve
        // share one frame width.
        const CastPropertyId frames = frame_type(largest_frame(keys));
        if constexpr (std::is_same_v<T, TranslationKeys> || std::is_same_v<T, ScaleKeys>) {
          const bool translation = std::is_same_v<T, TranslationKeys>;
          const char* names[3] = {translation ? "tx" : "sx", translation ? "ty" : "sy", translation ? "tz" : "sz"};
          // One node per axis in x, y, z order; each repeats the curve's name, mode and frames,
          // and only kp and the values differ. The first failure skips the remaining axes.
          for (int axis = 0; axis < 3; ++axis) {
            auto r = add_curve_node(node, curve, names[axis], frames, CastPropertyId::Float, keys,
                                    [axis](CastProperty& values, const Vector3& v) {
                                      values.push_f32(axis == 0 ? v.x : axis == 1 ? v.y : v.z);
                                    });
            if (!r) return r;
          }
          return {};
        } else if constexpr (std::is_same_v<T, RotationKeys>) {
          // A rotation stays a single node: each key writes x, y, z, w as one Vector4, so kv's
          // count equals the key count, not four times it.
          return add_curve_node(node, curve, "rq", frames, CastPropertyId::Vector4, keys,
                                [](CastProperty& values, const Quaternion& q) { values.push_vec4(q.x, q.y, q.z, q.w); });
        } else if constexpr (std::is_same_v<T, VisibilityKeys>) {
          return add_curve_node(node, curve, "vb", frames, CastPropertyId::Byte, keys,
                                [](CastProperty& values, bool visible) { values.push_u8(visible ? 1 : 0); });
        } else if constexpr (std::is_same_v<T, BlendShapeKeys>) {
          return add_curve_node(node, curve, "bs", frames, CastPropertyId::Float, keys,
                                [](CastProperty& values, float weight) { values.push_f32(weight); });
        } else {
          // Only notifications are left here; adding a new alternative to CurveProperty makes this
          // assertion fail at compile time.
          static_assert(std::is_same_v<T, NotificationKeys>);
          return {};  // notification tracks are written after every curve
        }
      },
      curve.property);
}

}  // namespace

Result<CastNode> build_animation_cast(const Animation& animation) {
  CastNode root = CastNode::root();
  // Meta is added before the animation node, so the root's children are meta then anim; the up
  // axis is written as its Cast letter.
  cast::add_meta(root, model::cast_axis_letter(animation.up_axis));

  CastNode& node = root.add_child(CastId::Animation);
  node.create_property(CastPropertyId::Float, "fr").push_f32(animation.framerate);
  cast::add_flag(node, "lo", animation.looping);

  for (const AnimationCurve& curve : animation.curves) {
    if (auto r = add_curve(node, curve); !r) return std::unexpected(r.error());
  }
  // A second pass puts the tracks after every curve node, whatever their position in `curves`; a
  // notification curve with no keys still gets a track with an empty kb.
  for (const AnimationCurve& curve : animation.curves) {
    const auto* notification = std::get_if<NotificationKeys>(&curve.property);
    if (!notification) continue;
    CastNode& track = node.add_child(CastId::NotificationTrack);
    cast::add_string(track, "n", curve.name);
    // Track frames are always Integer32, unlike curve frames, which take the narrowest width that
    // fits.
    CastProperty& frames = track.create_property(CastPropertyId::Integer32, "kb");
    if (auto reserved = frames.reserve(notification->keys.size()); !reserved) return std::unexpected(reserved.error());
    for (const NotificationKeyframe& key : notification->keys) frames.push_u32(key.frame);
  }
  for (const CurveModeOverride& entry : animation.overrides) {
    CastNode& override_node = node.add_child(CastId::CurveModeOverride);
    cast::add_string(override_node, "nn", entry.name);
    cast::add_string(override_node, "m", curve_mode_name(entry.mode));
    cast::add_flag(override_node, "ot", entry.override_translation);
    cast::add_flag(override_node, "or", entry.override_rotation);
    cast::add_flag(override_node, "os", entry.override_scale);
  }
  return root;
}

Result<void> save_animation_cast(std::filesystem::path path, const Animation& animation) {
  auto root = build_animation_cast(animation);
  if (!root) return std::unexpected(root.error());
  // with_extension sets the extension to cast, so a base ending in walk.old is written as
  // walk.cast.
  return cast::save_cast_file(*root, with_extension(std::move(path), "cast"));
}

Result<void> write_animation_files(const Animation& animation, const std::filesystem::path& folder,
                                   std::string_view file_name, std::span<const AnimationFileType> types) {
  // Each type once: two writers of one type would write the same file at the same time.
  std::vector<AnimationFileType> distinct;
  // Keeps the first occurrence of each type in request order, so {Cast, Cast} becomes {Cast}.
  for (AnimationFileType type : types) {
    if (std::find(distinct.begin(), distinct.end(), type) == distinct.end()) distinct.push_back(type);
  }
  // Checked before the name, so an empty list succeeds even when the name is unusable.
  if (distinct.empty()) return {};
  // The name is joined to the folder: one plain component, so the file stays inside it.
  if (file_name.empty() || file_name == "." || file_name == ".." ||
      file_name.find_first_of("/\\") != std::string_view::npos) {
    // Refused before anything is written; the error carries the name's length as its value and
    // quotes the name.
    return fail(ErrorKind::InvalidArgument, file_name.size(), fmt::format("animation file name '{}'", file_name));
  }
  const std::filesystem::path base = folder / std::filesystem::path(file_name);

  // Each distinct type is saved on the worker pool; a failure stops types that have not started
  // yet, and the first recorded failure is returned.
  return detail::for_each_until_failure(std::span<const AnimationFileType>(distinct), [&](AnimationFileType type) {
    switch (type) {
      case AnimationFileType::Cast: return save_animation_cast(base, animation);
    }
    return Result<void>(fail(ErrorKind::InvalidArgument, static_cast<std::uint64_t>(type), "animation file type"));
  });
}

}  // namespace vantor::animation
