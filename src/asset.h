#pragma once
// The asset records of a loaded game: five kinds (image, model, material, animation, raw file),
// the status word that export jobs change, the 64-bit id under which the asset map keeps a
// record, the classification of an index's entries into records, and the table order.
//
// A record is kept small, since a game lists a million of them: 64 bytes plus one allocation
// that holds the name, the block numbers and the member list coded with variable-length
// integers (common member names such as "Image.img" or "mip3.img" take one byte). `entry()`
// rebuilds the full resource entry when a reader needs it. Of the entry's path and type name,
// only raw files keep theirs; the other kinds know their type from a short code, and their path
// is not used after the load.
//
// Limits: classification reads one header member per image, model and animation; a header that
// is shorter than the fields read from it fails the classification. Every number read from a
// header is checked against the bytes there before it is used.

#include <vantor/app/settings.h>
#include <vantor/core/shared_types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asset_database.h"
#include "reader_error.h"
#include "resource_file.h"

namespace duskreaver {

using vantor::AssetId;

enum class AssetKind : std::uint8_t { Image, Model, Material, Animation, RawFile };

// The kind's name, which the Type column shows: "Image", "Model", "Material", "Animation",
// "Raw File".
std::string_view kind_name(AssetKind kind) noexcept;

// The status of an asset, stored as a word; any other word reads as unset.
enum class AssetStatus : std::uint32_t {
  Loaded = 0,
  Exported = 1,
  Error = 2,
  Placeholder = 3,
  Exporting = 4,
  NotSupported = 5,
};

class Asset {
 public:
  // Records of each kind made from (and consuming) a resource entry.
  static Asset image(ResourceEntry entry, AssetStatus status, std::uint32_t width,
                     std::uint32_t height);
  static Asset model(ResourceEntry entry, AssetStatus status, std::uint32_t mesh_count,
                     std::uint32_t bone_count);
  static Asset material(ResourceEntry entry, AssetStatus status);
  static Asset animation(ResourceEntry entry, AssetStatus status, float frame_rate,
                         std::uint32_t frame_count);
  // A raw file keeps the entry's path piece and type name; its status is Loaded.
  static Asset raw_file(ResourceEntry entry);

  Asset(Asset&& other) noexcept;
  Asset& operator=(Asset&& other) noexcept;
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;
  ~Asset();

  AssetKind kind() const noexcept { return kind_; }
  // The id (see asset_id), computed once when the record is made.
  AssetId id() const noexcept { return id_; }
  // The name the asset database gives the key.
  std::string_view name() const noexcept;
  const ResourceKey& key() const noexcept { return key_; }
  // The size field of the asset's index line (the table shows it for raw files).
  std::uint32_t size() const noexcept;
  // Raw files only (empty for the other kinds): the entry's type name and path piece.
  std::string_view type_name() const noexcept;
  std::string_view path() const noexcept;

  // The status word, read and written atomically: export jobs set it while other threads read.
  std::uint32_t status_word() const noexcept { return status_.load(std::memory_order_acquire); }
  void set_status(AssetStatus status) const noexcept {
    set_status_word(static_cast<std::uint32_t>(status));
  }
  void set_status_word(std::uint32_t word) const noexcept {
    status_.store(word, std::memory_order_release);
  }

  // Image: width and height of mip 0. Model: mesh and bone count. Animation: frame rate and
  // count. 0 for the other kinds.
  std::uint32_t width() const noexcept { return kind_ == AssetKind::Image ? a_ : 0; }
  std::uint32_t height() const noexcept { return kind_ == AssetKind::Image ? b_ : 0; }
  std::uint32_t mesh_count() const noexcept { return kind_ == AssetKind::Model ? a_ : 0; }
  std::uint32_t bone_count() const noexcept { return kind_ == AssetKind::Model ? b_ : 0; }
  float frame_rate() const noexcept;
  std::uint32_t frame_count() const noexcept { return kind_ == AssetKind::Animation ? b_ : 0; }

  // The full resource entry of the asset, as the readers take it.
  ResourceEntry entry() const;

 private:
  Asset(AssetKind kind, ResourceEntry&& entry, AssetStatus status, std::uint32_t a,
        std::uint32_t b);

  std::shared_ptr<const ResourceContainer> container_;
  std::unique_ptr<std::uint8_t[]> packed_;  // name, raw-file texts, block numbers, members
  AssetId id_ = 0;
  ResourceKey key_{};
  std::uint32_t a_ = 0;
  std::uint32_t b_ = 0;
  mutable std::atomic<std::uint32_t> status_{0};
  AssetKind kind_ = AssetKind::RawFile;
  std::uint8_t type_code_ = 0;  // the database type name of the kinds other than raw files
};

// The key of `asset` in the asset map: XXH3-64 (seed 0) of the 16 key bytes; for raw files of
// the text "{type name}/{path}/{name}".
AssetId asset_id(const Asset& asset);

// A copy of the asset's name.
std::string asset_name(const Asset& asset);

// The table order: kind names compared as bytes ("Animation" < "Image" < "Material" < "Model"
// < "Raw File"), then names compared as bytes; true when `a` comes first.
bool asset_before(AssetKind a_kind, std::string_view a_name, AssetKind b_kind,
                  std::string_view b_name) noexcept;
bool compare_assets(const Asset& a, const Asset& b) noexcept;

// The position of the kind's name in that order (Animation 0 ... Raw File 4), for sorting
// without comparing the names.
std::uint8_t kind_order(AssetKind kind) noexcept;

// --- classification ---

inline constexpr std::string_view IMAGE_HEADER_MEMBER = "Image.img";
inline constexpr std::string_view MODEL_HEADER_MEMBER = "modeldata.mdl";
inline constexpr std::string_view ANIMATION_HEADER_MEMBER = "animdata.mot";
inline constexpr std::string_view MATERIAL_MEMBER = "Material.dat";
inline constexpr std::string_view MATERIAL_INSTANCE_MEMBER = "Instance.dat";
inline constexpr std::size_t MODEL_HEADER_SIZE = 128;
inline constexpr std::size_t ANIMATION_HEADER_SIZE = 40;

struct ImageInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct ModelInfo {
  std::uint32_t mesh_count = 0;
  std::uint32_t bone_count = 0;
};
struct AnimationInfo {
  float frame_rate = 0;
  std::uint32_t frame_count = 0;  // ceil(duration x frame rate), saturated to 32 bits
  std::uint32_t curve_count = 0;
};

// The numbers of the Info column from a header member's bytes; a header too short for them is
// an unexpected end of data.
ReaderResult<ImageInfo> read_image_info(std::span<const std::uint8_t> member);
ReaderResult<ModelInfo> read_model_info(std::span<const std::uint8_t> member);
ReaderResult<AnimationInfo> read_animation_info(std::span<const std::uint8_t> member);

// The asset that `entry` (consumed) becomes under the load settings (`Settings::load_settings`),
// or none when they leave it out. Reads the entry's header member (through `data_file` when
// given, the entry's data file already open; else opening it): a missing one gives a
// placeholder, a present one that cannot be read or is too short is the error.
ReaderResult<std::optional<Asset>> classify_entry(ResourceEntry entry, std::uint32_t load_settings,
                                                  const DataFile* data_file = nullptr);

// The assets of `entries` in entry order, classified in parallel on the worker pool; the first
// error recorded is the result, and stops the work still to do.
ReaderResult<std::vector<Asset>> classify_entries(std::vector<ResourceEntry> entries,
                                                  const vantor::app::Settings& settings);

// The assets of the lines of an index text after its header, in line order: each line is
// parsed (parse_index_line), looked up in `database` (unknown keys are skipped) and classified,
// in parallel runs of lines. A malformed line or a classification error fails the whole index;
// the first one recorded is the result. The same as read_index_entries and classify_entries one
// after the other, without holding every entry at once; the header reads of one index share one
// handle of its data file.
ReaderResult<std::vector<Asset>> classify_index(
    std::string_view text, const std::shared_ptr<const ResourceContainer>& container,
    const AssetDatabase& database, const vantor::app::Settings& settings);

}  // namespace duskreaver
