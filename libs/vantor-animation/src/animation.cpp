/*
 * Implements the small out-of-line helpers of the animation model: the text names of curve modes
 * and file extensions, and the in-place scaling of translation key values.
 */
#include "vantor/animation/animation.h"

namespace vantor::animation {

std::string_view curve_mode_name(CurveMode mode) noexcept {
  switch (mode) {
    case CurveMode::Absolute: return "absolute";
    case CurveMode::Additive: return "additive";
    case CurveMode::Relative: return "relative";
  }
  // Reached only for a value outside the three enumerators, which is then written as absolute.
  return "absolute";
}

void Animation::scale_translations(float factor) {
  for (AnimationCurve& curve : curves) {
    auto* translation = std::get_if<TranslationKeys>(&curve.property);
    if (!translation) continue;
    for (auto& key : translation->keys) {
      key.value = {key.value.x * factor, key.value.y * factor, key.value.z * factor};
    }
  }
}

std::string_view animation_file_extension(AnimationFileType type) noexcept {
  switch (type) {
    case AnimationFileType::Cast: return "cast";
  }
  return "cast";
}

}  // namespace vantor::animation
