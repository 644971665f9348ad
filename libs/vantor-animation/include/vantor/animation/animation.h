#pragma once
// The in-memory animation that the game's animation reader fills and the animation writers
// read: curves that each animate one property of one target named by text (a bone, a blend
// shape or a notification track), per-bone mode overrides and the playback settings. Plain data
// owned by value; curves never index into a model. Keys are kept in the order produced.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vantor/model/math.h"

namespace vantor::animation {

using model::Axis;
using model::Quaternion;
using model::Vector3;

// A key: a frame number (in frames at the animation's frame rate) and the value at that frame.
template <class T>
struct Keyframe {
  std::uint32_t frame = 0;
  T value{};
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// A notification key is its frame alone.
struct NotificationKeyframe {
  std::uint32_t frame = 0;
  friend bool operator==(const NotificationKeyframe&, const NotificationKeyframe&) = default;
};

// The keys of each kind of curve: local bone position, local rotation, local scale, visibility,
// notification events and blend-shape weight.
struct TranslationKeys {
  std::vector<Keyframe<Vector3>> keys;
};
struct RotationKeys {
  std::vector<Keyframe<Quaternion>> keys;
};
struct ScaleKeys {
  std::vector<Keyframe<Vector3>> keys;
};
struct VisibilityKeys {
  std::vector<Keyframe<bool>> keys;
};
struct NotificationKeys {
  std::vector<NotificationKeyframe> keys;
};
struct BlendShapeKeys {
  std::vector<Keyframe<float>> keys;
};

// The kind of a curve with its keys; the alternative's index is the kind's number.
using CurveProperty =
    std::variant<TranslationKeys, RotationKeys, ScaleKeys, VisibilityKeys, NotificationKeys, BlendShapeKeys>;

enum class CurvePropertyKind : std::uint8_t {
  Translation = 0,
  Rotation = 1,
  Scale = 2,
  Visibility = 3,
  Notification = 4,
  BlendShape = 5,
};

// The kind of `property`.
inline CurvePropertyKind curve_property_kind(const CurveProperty& property) {
  return static_cast<CurvePropertyKind>(property.index());
}

// How an importing application blends a curve; passed to the file, never interpreted here.
enum class CurveMode : std::uint8_t { Absolute = 0, Additive = 1, Relative = 2 };

// "absolute", "additive" or "relative".
std::string_view curve_mode_name(CurveMode mode) noexcept;

struct AnimationCurve {
  std::string name;  // bone, blend-shape or track name
  CurveProperty property;
  CurveMode mode = CurveMode::Absolute;
};

// A per-bone exception to the modes of that bone's curves.
struct CurveModeOverride {
  std::string name;  // the bone
  CurveMode mode = CurveMode::Absolute;
  bool override_translation = false;
  bool override_rotation = false;
  bool override_scale = false;
};

struct Animation {
  std::vector<AnimationCurve> curves;
  std::vector<CurveModeOverride> overrides;
  float framerate = 30.0f;  // frames per second
  bool looping = false;
  Axis up_axis = Axis::Z;

  // Multiplies the value of every key of every translation curve by `factor`; frames and every
  // other kind of curve stay as they are.
  void scale_translations(float factor);
};

// The export formats of animations.
enum class AnimationFileType : std::uint8_t { Cast = 0 };

// The file extension of `type`, without the dot ("cast").
std::string_view animation_file_extension(AnimationFileType type) noexcept;

}  // namespace vantor::animation
