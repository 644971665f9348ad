// The game's asset manager on generated installs of 10k to 1M entries (about 40% images, 10%
// models, 5% animations, 5% materials, 40% raw files): load time and heap per entry, search
// time for typical queries, and the cells of 50 table rows. Peers in the same run: reading the
// install's files whole (the floor of a load) and one thread's memmem over the same lower-cased
// names (the floor of a search).
//
// Installs are written once into the build folder (bench-data/) and reused; entries of one kind
// share a few header blocks, so the data files stay small (index and database grow with n).
//
//   build/release/bench/asset_manager_bench --benchmark_filter=Load

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>
#include <vantor/app/search.h>
#include <vantor/core/unicode.h>
#include <vantor/threads/thread_pool.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data_file.h"
#include "duskreaver.h"
#include "fake_game.h"
#include "fake_members.h"

namespace {

namespace fs = std::filesystem;
using duskreaver::GameAssetManager;
using duskreaver::testing::FakeAsset;
using duskreaver::testing::FakeMember;
using duskreaver::testing::Packing;
using Bytes = std::vector<std::uint8_t>;

// Entry i goes to index file i % 8. Every index file also lists one copy of each template.
constexpr std::size_t INDEX_FILES = 8;

// --- templates: the few assets whose blocks every generated entry of a kind shares ---

enum class Kind { Image, Model, Animation, Material, Raw };

struct Template {
  Kind kind;
  FakeAsset asset;
};

// Adding 0xF0000000 to the seed gives each template its own id; every template shares the path
// "template".
FakeAsset make_asset(std::uint32_t seed, std::string type, std::vector<FakeMember> members) {
  return duskreaver::testing::fake_asset(0xF0000000u + seed, "template", std::move(type),
                                         std::move(members));
}

// Builds 23 templates in seed order 0 to 22: eight images, six models, four animations, one
// material, four raw.
std::vector<Template> make_templates() {
  std::vector<Template> t;
  std::uint32_t seed = 0;
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{64, 64},     {128, 128},   {256, 256},
                                                           {512, 512},   {1024, 1024}, {2048, 1024},
                                                           {2048, 2048}, {4096, 4096}};
  for (const auto& [w, h] : sizes) {
    const std::uint32_t mips = 4;
    std::vector<FakeMember> members{FakeMember{
        "Image.img", duskreaver::testing::image_header({.width = w, .height = h, .mip_count = mips})}};
    for (std::uint32_t m = 0; m < mips; ++m) {
      // Mip m holds 256 >> m bytes, so the four mips hold 256, 128, 64 and 32 bytes.
      members.push_back(FakeMember{fmt::format("mip{}.img", m), Bytes(256u >> m, 0x11), false});
    }
    FakeAsset a = make_asset(seed++, "Texture", members);
    // Only widths divisible by 2048 are tiled. The 2048x1024, 2048x2048 and 4096x4096 templates
    // use Tiles; the other five use Plain.
    a.block_packing = (w % 2048 == 0) ? Packing::Tiles : Packing::Plain;
    t.push_back({Kind::Image, a});
  }
  const std::tuple<const char*, std::uint32_t, std::uint32_t> models[] = {
      {"StaticMesh", 1, 0},      {"StaticMesh", 4, 0}, {"SkeletalMesh", 3, 40},
      {"SkeletalMesh", 12, 120}, {"MergeMesh", 8, 0},  {"BlendShapeMesh", 2, 64}};
  for (const auto& [type, meshes, bones] : models) {
    duskreaver::testing::FakeModel model;  // the header's material name count is the mesh count
    model.bones.resize(bones);
    model.material_names.assign(meshes, "material");
    FakeAsset a = make_asset(seed++, type,
                             {FakeMember{"modeldata.mdl", duskreaver::testing::model_data(model)},
                              FakeMember{"materialmap.bin", Bytes(24, 2)}});
    a.block_packing = Packing::Tiles;
    t.push_back({Kind::Model, a});
  }
  const std::tuple<float, float, std::uint32_t> animations[] = {
      {30.0f, 2.5f, 40}, {60.0f, 1.0f, 12}, {24.0f, 10.0f, 80}, {29.97f, 4.0f, 0}};
  for (const auto& [rate, duration, curves] : animations) {
    const Bytes data = duskreaver::testing::animation_data(
        {.framerate = rate,
         .duration = duration,
         .curves = std::vector<duskreaver::testing::FakeCurve>(curves)});
    t.push_back(
        {Kind::Animation, make_asset(seed++, "Motion", {FakeMember{"animdata.mot", data}})});
  }
  t.push_back({Kind::Material,
               make_asset(seed++, "MaterialInstance", {FakeMember{"Material.dat", Bytes(48, 3)}})});
  const std::tuple<const char*, std::uint32_t> raws[] = {
      {"WwiseBank", 1536}, {"Script", 96000}, {"Font", 3500000}, {"ParticleSystem", 780}};
  for (const auto& [type, size] : raws) {
    FakeAsset a = make_asset(
        seed++, type,
        {FakeMember{"payload.bin", Bytes(32, 4)}, FakeMember{"meta.json", Bytes(16, 5), false}});
    // The stated size is set apart from the 48 member bytes actually written, so a raw entry can
    // report megabytes while the data file stays small.
    a.size = size;
    t.push_back({Kind::Raw, a});
  }
  return t;
}

// --- generated entries ---

constexpr const char* CATEGORIES[] = {"chars", "env",     "props",    "fx",
                                      "ui",    "weapons", "vehicles", "creatures"};
constexpr const char* WORDS[] = {"hero",   "reaver", "lantern", "dusk", "gate",   "hollow",
                                 "vessel", "ash",    "crown",   "bone", "mire",   "spire",
                                 "wyrm",   "oath",   "tree",    "rock", "banner", "forge"};

// Of every 20 consecutive indices, 8 are images, 2 models, 1 animation, 1 material and 8 raw,
// giving the 40/10/5/5/40% split.
Kind kind_of(std::size_t i) {
  switch (i % 20) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      return Kind::Image;
    case 8:
    case 9:
      return Kind::Model;
    case 10:
      return Kind::Animation;
    case 11:
      return Kind::Material;
    default:
      return Kind::Raw;
  }
}

// A name of 30-50 bytes; every tenth starts with capitals, every hundredth holds letters
// beyond ASCII.
std::string entry_name(std::size_t i, Kind kind) {
  // Multiplying i + 1 by a fixed odd 64-bit constant wraps modulo 2^64 and scatters neighbouring
  // indices. Separate bit ranges of h then pick the category, both words, the three-digit number
  // and the suffix.
  const std::uint64_t h = (i + 1) * 0x9E3779B97F4A7C15ull;
  std::string name = fmt::format("{}/{}_{:03}/{}", CATEGORIES[h % 8], WORDS[(h >> 8) % 18],
                                 (h >> 16) % 1000, WORDS[(h >> 24) % 18]);
  switch (kind) {
    case Kind::Image:
      name += (h >> 32) % 2 ? "_albedo" : "_normal";
      break;
    case Kind::Model:
      name += fmt::format("_lod{}", (h >> 32) % 4);
      break;
    case Kind::Animation:
      name += (h >> 32) % 2 ? "_walk" : "_idle";
      break;
    case Kind::Material:
      name += "_mtl";
      break;
    case Kind::Raw:
      name += ".bank";
      break;
  }
  // The hex of i makes every name unique even when all the hashed parts repeat.
  name += fmt::format("_{:x}", i);
  // Every category starts with a lowercase ASCII letter, so this gives its capital. For example,
  // "env/..." becomes "Env/..." for i = 3, 13, 23 and so on.
  if (i % 10 == 3) name[0] = static_cast<char>(name[0] - 'a' + 'A');
  if (i % 100 == 7) name += "_\xC3\x89t\xC3\xA9";  // "_Été"
  return name;
}

// The files vector holds the eight indices first, then the database. name_bytes is the sum of all
// entry name lengths and feeds the per-entry counters.
struct Install {
  fs::path first_index;
  std::vector<fs::path> files;  // indices and database
  std::size_t entries = 0;
  std::uint64_t name_bytes = 0;
};

fs::path bench_data_dir() { return fs::path(VANTOR_BENCH_DATA_DIR); }

// The paths and name bytes are recomputed on every call, including reuse. A folder counts as
// reusable only if it holds the "complete" marker, which is written last, so a generation that
// stopped partway is wiped and redone.
Install make_install(std::size_t n) {
  Install install;
  const fs::path folder = bench_data_dir() / fmt::format("install-{}", n);
  install.entries = n;
  for (std::size_t k = 0; k < INDEX_FILES; ++k)
    install.files.push_back(folder / fmt::format("@{:02}.csv", k));
  install.first_index = install.files.front();
  install.files.push_back(folder / "AssetDatabase.dat");
  for (std::size_t i = 0; i < n; ++i) install.name_bytes += entry_name(i, kind_of(i)).size();
  if (fs::exists(folder / "complete")) return install;

  fs::remove_all(folder);
  const std::vector<Template> templates = make_templates();
  duskreaver::testing::FakeGame game;
  for (std::size_t k = 0; k < INDEX_FILES; ++k) {
    duskreaver::testing::FakeIndex index;
    index.file_name = fmt::format("@{:02}.csv", k);
    for (const auto& t : templates) index.assets.push_back(t.asset);
    game.indices.push_back(index);
  }
  // The fake game's indices contain only the templates; their written lines are then cloned for
  // the n entries.
  duskreaver::testing::write_fake_game(folder, game);

  // Each template's line without its first field, per index (the data offsets differ).
  std::vector<std::vector<std::string>> tails(INDEX_FILES);
  // Reads each written index back and keeps every line from its first comma on, which drops the
  // path field. The lines follow template order, so tails[k][t] is template t's line in index k.
  for (std::size_t k = 0; k < INDEX_FILES; ++k) {
    std::ifstream in(install.files[k]);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) tails[k].push_back(line.substr(line.find(',')));
  }
  // Template positions grouped by kind: Image holds 0 to 7, Model holds 8 to 13, and so on in seed
  // order.
  std::vector<std::size_t> by_kind[5];
  for (std::size_t t = 0; t < templates.size(); ++t)
    by_kind[static_cast<int>(templates[t].kind)].push_back(t);

  std::vector<duskreaver::testing::FakeRecord> records;
  records.reserve(n);
  // Each index starts with this header; the generated lines must follow its column order, as the
  // cloned tails do.
  std::vector<std::string> texts(INDEX_FILES,
                                 "path,block_offset,size,block_size,block_packed_size,"
                                 "block_member_count,counts,members\n");
  for (std::size_t i = 0; i < n; ++i) {
    const Kind kind = kind_of(i);
    const auto& choices = by_kind[static_cast<int>(kind)];
    // Within a kind, the template changes with each block of 20 entries. For example, i = 20 and i
    // = 40 are both images and take templates (20/20) % 8 = 1 and (40/20) % 8 = 2.
    const std::size_t t = choices[(i / 20) % choices.size()];
    const std::size_t k = i % INDEX_FILES;
    const auto key = duskreaver::testing::make_key(static_cast<std::uint32_t>(i + 1));
    records.push_back({key, entry_name(i, kind), templates[t].asset.type_name});
    // The path's category comes from i % 8, not from the hashed category in the entry's name. The
    // tail begins with a comma, so it directly follows the category.
    texts[k] += fmt::format("res/{}/{}{}\n", duskreaver::testing::key_text(key), CATEGORIES[i % 8],
                            tails[k][t]);
  }
  for (std::size_t k = 0; k < INDEX_FILES; ++k)
    duskreaver::testing::write_text(install.files[k], texts[k]);
  duskreaver::testing::write_bytes(folder / "AssetDatabase.dat",
                                   duskreaver::testing::make_asset_database(records));
  // The marker is written only after every index and the database exist.
  duskreaver::testing::write_text(folder / "complete", "");
  return install;
}

// Each size is generated or checked once per process. References into std::map stay valid when
// other sizes are added later.
const Install& install_of(std::size_t n) {
  static std::map<std::size_t, Install> installs;
  auto it = installs.find(n);
  if (it == installs.end()) it = installs.emplace(n, make_install(n)).first;
  return it->second;
}

// On glibc, uordblks counts bytes in allocated chunks and hblkhd counts bytes in mmap-ed blocks;
// their sum is the heap in use.
std::uint64_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The second field of /proc/self/statm is the resident page count; multiplying by the page size
// turns it into bytes.
std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// --- load ---

void BM_Load(benchmark::State& state) {
  const Install& install = install_of(static_cast<std::size_t>(state.range(0)));
  const vantor::app::Settings settings;  // default load settings list every typed asset
  std::uint64_t heap = 0, resident = 0, listed = 0, stored = 0;
  for (auto _ : state) {
    // Trimming first hands memory freed by the previous iteration back to the system, so the
    // resident baseline does not include it.
    malloc_trim(0);
    const std::uint64_t heap_before = heap_in_use();
    const std::uint64_t resident_before = resident_bytes();
    auto manager = std::make_unique<GameAssetManager>();
    vantor::app::Settings all = settings;
    // Sets the six lowest bits of load_settings.
    all.load_settings = 0x3F;
    const auto start = std::chrono::steady_clock::now();
    const auto error = manager->load_files(all, {install.first_index});
    const auto end = std::chrono::steady_clock::now();
    // With UseManualTime, only load_files counts toward the reported time; setup, measurement and
    // teardown do not.
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (error) state.SkipWithError(error->c_str());
    // Taken before the trim below, while the manager is still alive, so this counts what it holds
    // after loading.
    heap = heap_in_use() - heap_before;
    malloc_trim(0);  // what the load freed again (its temporaries) goes back first
    resident = resident_bytes() - resident_before;
    // listed is the manager's total count and stored is the size of its asset table, reported side
    // by side.
    listed = manager->total_count();
    stored = manager->tables().assets->read()->size();
    state.PauseTiming();
    // The manager is freed every iteration, so the next load starts measuring from a heap without
    // it.
    manager.reset();
    state.ResumeTiming();
  }
  // The counters come from the last iteration's values, not an average.
  const double n = static_cast<double>(install.entries);
  state.counters["entries"] = n;
  state.counters["listed"] = static_cast<double>(listed);
  state.counters["stored"] = static_cast<double>(stored);
  state.counters["heap_B_per_entry"] = static_cast<double>(heap) / n;
  state.counters["rss_B_per_entry"] = static_cast<double>(resident) / n;
  state.counters["name_B_per_entry"] = static_cast<double>(install.name_bytes) / n;
  // The names are held twice: in the records and lower-cased for search.
  state.counters["heap_B_per_entry_beyond_names"] =
      (static_cast<double>(heap) - 2.0 * static_cast<double>(install.name_bytes)) / n;
}
// Each size runs exactly three iterations, timed by hand.
BENCHMARK(BM_Load)
    ->Arg(10000)
    ->Arg(200000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The floor of a load: the install's index and database files read whole.
void BM_ReadInstallFiles(benchmark::State& state) {
  // The first use of a size may generate its install here, outside the timed loop.
  const Install& install = install_of(static_cast<std::size_t>(state.range(0)));
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& path : install.files) {
      auto data = duskreaver::read_whole_file(path);
      // A failed read marks the run as errored; only files that were read add to the byte count.
      if (!data) state.SkipWithError("read failed");
      bytes += data ? data->size() : 0;
      benchmark::DoNotOptimize(data);
    }
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ReadInstallFiles)->Arg(1000000)->Unit(benchmark::kMillisecond);

// --- search and cells on a loaded install ---

GameAssetManager& loaded(std::size_t n) {
  // One loaded manager per size is kept for the whole process and shared by the search and
  // row-cell benchmarks.
  static std::map<std::size_t, std::unique_ptr<GameAssetManager>> managers;
  // The first lookup of a size inserts a null pointer, which the check below then fills by
  // loading; a failed load throws.
  auto& m = managers[n];
  if (!m) {
    m = std::make_unique<GameAssetManager>();
    vantor::app::Settings all;
    all.load_settings = 0x3F;
    if (m->load_files(all, {install_of(n).first_index})) throw std::runtime_error("load failed");
  }
  return *m;
}

// The second argument of BM_Search picks one of these by position, 0 to 6.
const char* const QUERIES[] = {"hero",
                               "tree_0",
                               "zzz",
                               "Width:>=1024,HEIGHT:>=1024",
                               "hero,!lod,!albedo",
                               "bonecount:0,meshcount:>=4",
                               "\xC3\xA9t\xC3\xA9"};

void BM_Search(benchmark::State& state) {
  GameAssetManager& manager = loaded(static_cast<std::size_t>(state.range(0)));
  const char* query = QUERIES[state.range(1)];
  state.SetLabel(query);
  for (auto _ : state) {
    // Each iteration replaces the previous search, so the match count read afterwards belongs to
    // the same query.
    manager.apply_search(vantor::app::parse_search_query(query));
  }
  state.counters["matches"] = static_cast<double>(manager.shown_count());
  // Clearing the search keeps later benchmarks that share this manager unfiltered.
  manager.apply_search(std::nullopt);
}
BENCHMARK(BM_Search)
    ->ArgsProduct({{500000, 1000000}, {0, 1, 2, 3, 4, 5, 6}})
    ->Unit(benchmark::kMillisecond);

// The floor of a search: one thread's memmem for a pattern that never occurs, over the same
// lower-cased names joined in one text.
void BM_MemmemNames(benchmark::State& state) {
  // The joined text is built before timing and contains the same names the install uses.
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::string names;
  for (std::size_t i = 0; i < n; ++i) {
    vantor::append_lower_case(names, entry_name(i, kind_of(i)));
    names += '\n';
  }
  for (auto _ : state) {
    // "zzz" never occurs in the generated names, so each call scans the whole buffer.
    benchmark::DoNotOptimize(memmem(names.data(), names.size(), "zzz", 3));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_MemmemNames)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 50 rows, as the table draws them, without and with a search applied.
void BM_RowCells(benchmark::State& state) {
  // Always uses the 1,000,000-entry install, loaded on first use.
  GameAssetManager& manager = loaded(1000000);
  // With argument 1, the rows are read through the results of the one-letter search "e".
  if (state.range(0)) manager.apply_search(vantor::app::parse_search_query("e"));
  // Reads 50 rows starting halfway through the shown rows.
  const std::uint64_t first = manager.shown_count() / 2;
  for (auto _ : state) {
    for (std::uint64_t r = first; r < first + 50; ++r)
      benchmark::DoNotOptimize(manager.row_cells(r));
  }
  // Clears the search, as BM_Search does, for the shared manager.
  manager.apply_search(std::nullopt);
}
BENCHMARK(BM_RowCells)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The pool is started before any benchmark runs, and its thread count is recorded in the run's
  // context.
  vantor::threads::init_thread_pool();
  benchmark::Initialize(&argc, argv);
  // Unknown flags end the run with exit code 1 before anything is measured.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("pool_threads", std::to_string(vantor::threads::pool_thread_count()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
