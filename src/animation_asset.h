#pragma once
// The animation reader: an animation asset's "animdata.mot" becomes an Animation with up to
// three curves (translation, rotation, scale) per track. Per track the member holds one list
// of per-frame values per axis and quantity; `merge_axis_keys` pairs them into vectors.
//
// Member layout (little-endian): frame rate f32 at 12, curve record count at 20 and table
// offset at 24, track name count at 32 and name table offset at 36. A curve record (16 bytes)
// holds the track index (u16 at 0), 0xFFFF at 2 for the track "root", the key type (u16 at 6:
// 0-2 translation x y z, 3-5 rotation about X Y Z in radians, 6-8 scale x y z, 9 and 10
// ignored), the value count (u16 at 8) and the offset of its f32 values from the record (u32
// at 12). Tracks are the names of the table, then one more named "root".
//
// Limits: records are grouped by track once (linear time); what the member decodes to is
// capped by its DecodeBudget.

#include <span>
#include <vector>

#include <vantor/animation/animation.h>

#include "byte_cursor.h"
#include "reader_error.h"
#include "resource_file.h"

namespace duskreaver {

// max(len x, len y, len z) vectors; entry i takes each axis's i-th value, or its last value when
// the axis is shorter, or the default's component when the axis is empty.
std::vector<vantor::model::Vector3> merge_axis_keys(std::span<const float> x,
                                                    std::span<const float> y,
                                                    std::span<const float> z,
                                                    vantor::model::Vector3 fallback);

// The animation of `entry`.
ReaderResult<vantor::animation::Animation> load_animation_asset(const ResourceEntry& entry);

// The reader's core over the bytes of "animdata.mot".
ReaderResult<vantor::animation::Animation> parse_animation(vantor::BulkBytes member);

}  // namespace duskreaver
