/*
 * Decodes the "animdata.mot" member into an Animation. It reads the header, then the track names,
 * then the 16-byte curve records, and groups record indices by track. For each track it fills nine
 * float slots by key type and turns each triple of slots into a translation, rotation or scale
 * curve. One DecodeBudget, sized from the member, is charged for names, values and keys, and any
 * failed read or charge returns an error at once.
 */
#include "animation_asset.h"

#include <array>
#include <cstring>
#include <new>
#include <optional>

#include "euler_rotation.h"

namespace duskreaver {

namespace animation = vantor::animation;
using vantor::model::Quaternion;
using vantor::model::Vector3;

namespace {

// The last header field ends at 36 + 4 = 40, so the size check in parse_animation keeps every
// header load in bounds.
constexpr std::uint64_t HEADER_SIZE = 40;
constexpr std::uint16_t ROOT_MARKER = 0xFFFF;
constexpr std::uint16_t KEY_TYPE_SLOTS = 9;     // types 0-8 carry values
constexpr std::uint16_t KEY_TYPE_IGNORED = 10;  // types 9 and 10 are skipped

// memcpy reads from any byte address in host byte order, with no alignment requirement.
template <class T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

struct CurveRecord {
  std::uint32_t index = 0;  // position in the table
  std::uint16_t track = 0;
  std::uint16_t marker = 0;
  std::uint16_t key_type = 0;
  std::uint16_t count = 0;
  // Computed as curve_table + 16 * r + stored offset, wrapping modulo 2^32; e.g. table 0x100,
  // record 2, stored 0x40 gives 0x160.
  std::uint32_t data_offset = 0;  // from the member's start (u32 arithmetic, as stored)
};

}  // namespace

std::vector<Vector3> merge_axis_keys(std::span<const float> x, std::span<const float> y,
                                     std::span<const float> z, Vector3 fallback) {
  // If every axis is empty, n is 0 and the result is empty. Example: x = [1, 2, 3], y = [5], z
  // empty, fallback z 0 gives (1,5,0), (2,5,0), (3,5,0).
  const std::size_t n = std::max({x.size(), y.size(), z.size()});
  const auto pick = [](std::span<const float> axis, std::size_t i, float otherwise) {
    if (axis.empty()) return otherwise;
    return axis[std::min(i, axis.size() - 1)];
  };
  std::vector<Vector3> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({pick(x, i, fallback.x), pick(y, i, fallback.y), pick(z, i, fallback.z)});
  return out;
}

ReaderResult<animation::Animation> parse_animation(vantor::BulkBytes member) {
  if (member.size() < HEADER_SIZE) return fail(ReaderError::unexpected_eof(HEADER_SIZE, "animdata.mot"));
  // Every later allocation draws on this one allowance, so total decoded size stays proportional
  // to the member's size.
  DecodeBudget budget(member.size());
  const std::uint8_t* h = member.data();
  animation::Animation anim;
  anim.framerate = load<float>(h + 12);
  anim.looping = false;
  anim.up_axis = vantor::model::Axis::Z;
  const std::uint32_t curve_count = load<std::uint32_t>(h + 20);
  const std::uint32_t curve_table = load<std::uint32_t>(h + 24);
  const std::uint32_t name_count = load<std::uint32_t>(h + 32);
  const std::uint32_t name_table = load<std::uint32_t>(h + 36);

  ByteCursor cursor{std::move(member), name_table};
  auto name_offsets = read_array_4(cursor, name_count);
  if (!name_offsets) return fail(std::move(name_offsets.error()));
  std::vector<std::string> names;
  names.reserve(name_count);  // backed by 4 bytes each, read above
  for (const Record<4>& at : *name_offsets) {
    cursor.position = load<std::uint32_t>(at.data());
    auto name = read_cstring(cursor);
    if (!name) return fail(std::move(name.error()));
    // Each name is charged its length plus 32, so many empty names still use up the budget.
    if (!budget.take(name->size() + 32)) return fail(over_budget(name->size(), "track names"));
    names.push_back(std::move(*name));
  }

  cursor.position = curve_table;
  auto raw_records = read_array_16(cursor, curve_count);
  if (!raw_records) return fail(std::move(raw_records.error()));

  // Group the records by track once: track t of the table (t < name count) or the appended
  // "root" (index name count); records marked 0xFFFF go to every track named "root".
  const std::size_t track_count = std::size_t{name_count} + 1;
  std::vector<std::vector<std::uint32_t>> by_track(track_count);
  std::vector<std::uint32_t> root_marked;
  std::vector<CurveRecord> records;
  records.reserve(raw_records->size());
  for (std::uint32_t r = 0; r < raw_records->size(); ++r) {
    const std::uint8_t* p = (*raw_records)[r].data();
    // Field offsets follow the record layout: track at 0, marker at 2, key type at 6, count at 8,
    // offset at 12.
    CurveRecord c{r,
                  load<std::uint16_t>(p),
                  load<std::uint16_t>(p + 2),
                  load<std::uint16_t>(p + 6),
                  load<std::uint16_t>(p + 8),
                  static_cast<std::uint32_t>(curve_table + 16 * r + load<std::uint32_t>(p + 12))};
    // The marker is tested first, so a root-marked record never also joins by_track. Unmarked
    // records whose track is at least track_count are dropped.
    if (c.marker == ROOT_MARKER) {
      root_marked.push_back(r);
    } else if (c.track < track_count) {
      by_track[c.track].push_back(r);
    }
    records.push_back(c);
  }
  // The raw records are no longer needed once copied into records, so their memory is released
  // before the values are decoded.
  raw_records->clear();
  raw_records->shrink_to_fit();

  for (std::size_t t = 0; t < track_count; ++t) {
    const std::string& track_name = t < name_count ? names[t] : std::string("root");
    // A table name "root" is treated like the appended track; with names ["hip", "root"], tracks 1
    // and 2 both receive the root-marked records.
    const bool is_root = track_name == "root";
    // Table order: this track's own records merged with the root-marked ones.
    std::vector<std::uint32_t> mine;
    if (is_root && !root_marked.empty()) {
      mine.reserve(by_track[t].size() + root_marked.size());
      // Both lists hold record indices in ascending order, so merging keeps table order for the
      // slot overwrites below.
      std::merge(by_track[t].begin(), by_track[t].end(), root_marked.begin(), root_marked.end(),
                 std::back_inserter(mine));
    } else {
      mine = std::move(by_track[t]);
    }
    if (mine.empty()) continue;

    std::array<std::vector<float>, KEY_TYPE_SLOTS> slots;
    for (std::uint32_t r : mine) {
      const CurveRecord& c = records[r];
      // Types 9 and 10 are skipped before the budget is charged; any type above 10 fails the whole
      // parse.
      if (c.key_type >= KEY_TYPE_SLOTS && c.key_type <= KEY_TYPE_IGNORED) continue;
      if (c.key_type > KEY_TYPE_IGNORED) return fail(ReaderError::invalid_data(c.key_type, "key type"));
      if (!budget.take(4 * std::uint64_t{c.count})) return fail(over_budget(4 * c.count, "curve values"));
      cursor.position = c.data_offset;
      auto values = read_array_4(cursor, c.count);
      if (!values) return fail(std::move(values.error()));
      // A later record with the same key type replaces an earlier one's values instead of
      // appending to them.
      std::vector<float>& slot = slots[c.key_type];
      slot.resize(values->size());
      if (!slot.empty()) std::memcpy(slot.data(), values->data(), 4 * values->size());
    }

    // Translation, rotation (angles made quaternions), scale: one curve each when it has keys.
    const auto add_curve = [&](auto keys, std::size_t first_slot, Vector3 fallback, auto&& value) {
      const std::vector<Vector3> merged =
          merge_axis_keys(slots[first_slot], slots[first_slot + 1], slots[first_slot + 2], fallback);
      // A quantity whose three slots are all empty produces no curve and is not a failure.
      if (merged.empty()) return true;
      if (!budget.take(std::uint64_t{merged.size()} * sizeof(keys.keys[0]))) return false;
      keys.keys.reserve(merged.size());
      for (std::size_t i = 0; i < merged.size(); ++i) {
        // The key time is the value's index, so keys land on frames 0, 1, 2 and so on.
        keys.keys.push_back({static_cast<std::uint32_t>(i), value(merged[i])});
      }
      anim.curves.push_back({track_name, std::move(keys), animation::CurveMode::Absolute});
      return true;
    };
    const auto same = [](const Vector3& v) { return v; };
    const auto quaternion = [](const Vector3& a) { return euler_to_quaternion(a.x, a.y, a.z); };
    if (!add_curve(animation::TranslationKeys{}, 0, {0, 0, 0}, same) ||
        !add_curve(animation::RotationKeys{}, 3, {0, 0, 0}, quaternion) ||
        !add_curve(animation::ScaleKeys{}, 6, {1, 1, 1}, same)) {
      // Only a budget charge can make add_curve return false, so every false here is reported as
      // over budget.
      return fail(over_budget(0, "keys"));
    }
  }
  return anim;
}

ReaderResult<animation::Animation> load_animation_asset(const ResourceEntry& entry) try {
  auto member = read_member_by_name(entry, "animdata.mot");
  if (!member) return fail(std::move(member.error()));
  return parse_animation(std::move(*member));
} catch (const std::bad_alloc&) {
  return fail(ReaderError::out_of_memory(0));
}

}  // namespace duskreaver
