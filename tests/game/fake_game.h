#pragma once
// Writes small fake game installs for tests: an "AssetDatabase.dat", resource indices
// ("@....csv") and their ".dat" data files, with members stored plainly or as GDeflate tile
// streams, in a shared block or by themselves.
//
// Grow it by adding members whose bytes other test helpers build (images, models, ...): the
// writer only places bytes; it does not look into them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gdeflate_encoder.h"
#include "resource_file.h"

namespace duskreaver::testing {

enum class Packing : std::uint8_t { Plain, Tiles };

struct FakeMember {
  std::string name;
  std::vector<std::uint8_t> data;
  bool in_block = true;              // in the asset's shared block (such members come first)
  Packing packing = Packing::Plain;  // for a member stored by itself
};

struct FakeAsset {
  ResourceKey key{};
  std::string name;
  std::string type_name;
  std::string path_piece = "assets";
  std::vector<FakeMember> members;
  Packing block_packing = Packing::Plain;
  bool in_database = true;
  std::uint32_t size = 0;  // the index's size field
};

struct FakeIndex {
  std::string file_name = "@resources.csv";
  std::vector<FakeAsset> assets;
  std::vector<std::string> extra_lines;  // appended verbatim after the assets' lines
};

// A database record that no index uses.
struct FakeRecord {
  ResourceKey key{};
  std::string name;
  std::string type_name;
};

struct FakeGame {
  std::vector<FakeIndex> indices;
  std::vector<FakeRecord> extra_records;
  gdeflate_test::StreamOptions packing_options{};  // how Packing::Tiles data is encoded
};

struct WrittenGame {
  std::filesystem::path folder;
  std::filesystem::path database;
  std::vector<std::filesystem::path> indices;
};

// A key whose bytes follow from `seed` (distinct seeds give distinct keys).
ResourceKey make_key(std::uint32_t seed);

// The key as an index writes it: four groups of eight hex digits, each a little-endian u32.
std::string key_text(const ResourceKey& key);

// The bytes of a database file with these records (strings shared, every string referenced).
std::vector<std::uint8_t> make_asset_database(const std::vector<FakeRecord>& records);

// Writes the game into `folder` (created if needed).
WrittenGame write_fake_game(const std::filesystem::path& folder, const FakeGame& game);

// Every regular file under `root` as a path relative to it ('/' separated), sorted; empty when
// `root` does not exist.
std::vector<std::string> file_listing(const std::filesystem::path& root);

// Writes `bytes` to `path`.
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace duskreaver::testing
