// Reading one 64 MiB member stored as a GDeflate tile stream, as an export or a preview reads
// it: open the data file, read the packed bytes, decode into a fresh buffer. Measured against
// its floor in the same run: decoding the same pages into a buffer reused across iterations
// (no allocation, no page faults), and memcpy of 64 MiB. The member-read counter should stay
// within 25% of the reused-buffer decode.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "asset_database.h"
#include "bench_corpus.h"
#include "bench_model.h"
#include "fake_game.h"
#include "gdeflate/gdeflate.h"
#include "resource_file.h"

namespace {

using namespace duskreaver;

constexpr std::size_t MEMBER_SIZE = 64u << 20;

struct Fixture {
  ResourceEntry entry;
  std::vector<std::uint8_t> packed;  // the member's tile stream as stored
};

const Fixture& fixture() {
  static const Fixture f = [] {
    testing::FakeGame game;
    testing::FakeAsset asset;
    asset.key = testing::make_key(1);
    asset.name = "bench/big";
    asset.type_name = "Model";
    testing::FakeMember member{"modeldata.mdl", vantor::bench::make_mixed_corpus(MEMBER_SIZE),
                               false, testing::Packing::Tiles};
    asset.members.push_back(std::move(member));
    game.indices.push_back(testing::FakeIndex{"@bench.csv", {asset}, {}});
    game.packing_options.store_incompressible = true;
    const auto folder = vantor::bench::bench_output_dir() / "member_read";
    std::filesystem::remove_all(folder);
    const auto written = testing::write_fake_game(folder, game);
    auto db = load_asset_database(folder);
    if (!db) throw std::runtime_error(db.error().message());
    auto container = std::make_shared<const ResourceContainer>(ResourceContainer{written.indices[0]});
    auto entries = read_index_file(container, *db);
    if (!entries || entries->size() != 1) throw std::runtime_error("fixture index unreadable");
    Fixture out;
    out.entry = std::move(entries->front());
    const ResourceMember& m = out.entry.members[0];
    std::ifstream file(container->data_path(), std::ios::binary);
    file.seekg(static_cast<std::streamoff>(m.offset));
    out.packed.resize(m.packed_size);
    file.read(reinterpret_cast<char*>(out.packed.data()), m.packed_size);
    if (!file) throw std::runtime_error("fixture data file unreadable");
    return out;
  }();
  return f;
}

void BM_ReadMember64MiB(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto bytes = read_member(f.entry, f.entry.members[0]);
    if (!bytes) {
      state.SkipWithError(bytes.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MEMBER_SIZE));
}

// Decodes the fixture's pages once per iteration into the buffer `output()` gives (a fresh
// one, or the same one each time).
template <class Output>
void decode_each_iteration(benchmark::State& state, Output&& output) {
  const Fixture& f = fixture();
  const auto pages = gdeflate_test::split_tile_stream(f.packed);
  Decompressor* d = gdeflate_alloc_decompressor();
  for (auto _ : state) {
    auto&& out = output();
    if (gdeflate_decompress(d, pages.data(), pages.size(), out.data(), out.size(), nullptr) !=
        GDEFLATE_SUCCESS) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  gdeflate_free_decompressor(d);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MEMBER_SIZE));
  state.counters["packed_MiB"] = static_cast<double>(f.packed.size()) / (1 << 20);
}

// The floor: the same pages decoded into one buffer reused across iterations.
void BM_DecodeIntoReusedBuffer64MiB(benchmark::State& state) {
  std::vector<std::uint8_t> reused(MEMBER_SIZE);
  decode_each_iteration(state, [&]() -> std::vector<std::uint8_t>& { return reused; });
}

// What a read paid before bulk buffers: a fresh zero-filled std::vector per decode.
void BM_DecodeIntoFreshZeroedVector64MiB(benchmark::State& state) {
  decode_each_iteration(state, [] { return std::vector<std::uint8_t>(MEMBER_SIZE); });
}

// The decode alone into a fresh bulk buffer (what a member read pays besides the file read).
void BM_DecodeIntoFreshBulk64MiB(benchmark::State& state) {
  decode_each_iteration(state, [] { return vantor::uninitialized_bulk(MEMBER_SIZE); });
}

void BM_Memcpy64MiB(benchmark::State& state) { vantor::bench::run_memcpy(state, MEMBER_SIZE); }

BENCHMARK(BM_ReadMember64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeIntoReusedBuffer64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeIntoFreshZeroedVector64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeIntoFreshBulk64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
