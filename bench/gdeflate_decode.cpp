// Decodes a GDeflate tile-stream file and prints the output rate of one thread:
//   gdeflate_decode FILE [UNPACKED_SIZE] [SECONDS]
// Without UNPACKED_SIZE (or with 0) the output buffer holds 65536 bytes per tile.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "gdeflate/gdeflate.h"
#include "gdeflate_encoder.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [UNPACKED_SIZE] [SECONDS]\n", argv[0]);
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> stream;
  std::uint8_t buffer[1 << 16];
  // The loop reads the file in 64 KiB chunks and appends each one until fread returns 0, so the
  // whole tile stream ends up in memory before any decoding.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    stream.insert(stream.end(), buffer, buffer + n);
  std::fclose(f);

  // An empty page list is the only check that the input is a tile stream; the program reports it
  // and exits with 1.
  const auto pages = gdeflate_test::split_tile_stream(stream);
  if (pages.empty()) {
    std::fprintf(stderr, "%s: not a tile stream\n", argv[1]);
    return 1;
  }
  // strtoull returns 0 for text that is not a number, so that case also falls back to 65536 bytes
  // per tile. For example, 3 tiles give a 196608-byte buffer.
  std::size_t space = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
  if (space == 0) space = pages.size() * std::size_t{65536};
  const double seconds = argc > 3 ? std::strtod(argv[3], nullptr) : 1.0;
  std::vector<std::uint8_t> out(space);
  Decompressor* d = gdeflate_alloc_decompressor();
  if (d == nullptr) return 1;

  std::size_t produced = 0;
  // Only this first decode is checked, and it is the one that fills `produced`. The timed runs
  // pass nullptr and ignore their result.
  const auto first =
      gdeflate_decompress(d, pages.data(), pages.size(), out.data(), out.size(), &produced);
  if (first != GDEFLATE_SUCCESS) {
    std::fprintf(stderr, "%s: decoding failed (result %d)\n", argv[1], static_cast<int>(first));
    return 1;
  }
  // CPU time of this thread: the figure stays meaningful on a busy machine.
  auto cpu_seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  };
  const double start = cpu_seconds();
  std::size_t runs = 0;
  double elapsed = 0;
  // The do-while makes at least one timed run even when SECONDS is 0 or negative.
  do {
    gdeflate_decompress(d, pages.data(), pages.size(), out.data(), out.size(), nullptr);
    ++runs;
    elapsed = cpu_seconds() - start;
  } while (elapsed < seconds);
  gdeflate_free_decompressor(d);
  // The rate is produced × runs / elapsed / 1e6. For example, 4,000,000 bytes × 250 runs in 1.0 s
  // gives 1000.0 MB/s.
  std::printf("%s: %zu tiles, %zu -> %zu bytes, %.1f MB/s of output per CPU second (%zu runs)\n",
              argv[1], pages.size(), stream.size(), produced,
              static_cast<double>(produced) * static_cast<double>(runs) / elapsed / 1e6, runs);
  return 0;
}
