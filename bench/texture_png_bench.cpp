// PNG encoding of 4096 x 4096 RGBA8 images: our writer against libpng at its default settings,
// on a smooth, photo-like texture and on a noisy one. Reports bytes processed per second
// (raw pixel bytes) and the output size in bytes.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vantor/texture/byte_writer.h"
#include "vantor/texture/image.h"

namespace {

using vantor::texture::Image;
using vantor::texture::ImageFileType;
using vantor::texture::ImageFormat;

constexpr std::uint32_t SIDE = 4096;

// Smooth: overlapping gradients and low-frequency waves, like a photo or a painted texture.
// Noisy: the same with strong per-channel grain, like a detail or roughness texture.
Image make_image(bool noisy) {
  Image image;
  image.format = ImageFormat::R8G8B8A8_UNORM;
  image.width = SIDE;
  image.height = SIDE;
  image.mipmaps = 1;
  image.frames.emplace_back(std::size_t{SIDE} * SIDE * 4);
  std::uint8_t* px = image.frames[0].data();  // every byte is written below
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> grain(-40, 40);
  for (std::uint32_t y = 0; y < SIDE; ++y) {
    for (std::uint32_t x = 0; x < SIDE; ++x) {
      const float fx = static_cast<float>(x) / SIDE;
      const float fy = static_cast<float>(y) / SIDE;
      float r = 128 + 90 * std::sin(fx * 7.0f + fy * 3.0f);
      float g = 100 + 80 * std::cos(fy * 5.0f - fx * 2.0f);
      float b = 60 + 50 * std::sin((fx + fy) * 11.0f);
      std::uint8_t* p = &px[(std::size_t{y} * SIDE + x) * 4];
      if (noisy) {
        r += static_cast<float>(grain(rng));
        g += static_cast<float>(grain(rng));
        b += static_cast<float>(grain(rng));
      }
      p[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0f, 255.0f));
      p[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0f, 255.0f));
      p[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0f, 255.0f));
      p[3] = 255;
    }
  }
  return image;
}

// Counts the bytes written: the benchmark measures encoding, not the growth of a memory buffer.
class CountingWriter final : public vantor::texture::ByteWriter {
 public:
  using ByteWriter::write;
  vantor::Result<void> write(const void*, std::size_t size) override {
    bytes += size;
    return {};
  }
  std::size_t bytes = 0;
};

const Image& image_for(bool noisy) {
  static const Image smooth = make_image(false);
  static const Image grainy = make_image(true);
  return noisy ? grainy : smooth;
}

void BM_PngOurs(benchmark::State& state) {
  const Image& image = image_for(state.range(0) != 0);
  std::size_t out_size = 0;
  for (auto _ : state) {
    CountingWriter writer;
    auto r = image.save(writer, ImageFileType::Png);
    if (!r) state.SkipWithError(r.error().message().c_str());
    out_size = writer.bytes;
    benchmark::DoNotOptimize(out_size);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * image.frames[0].size());
  state.counters["out_bytes"] = static_cast<double>(out_size);
}

void count_bytes(png_structp png, png_bytep, png_size_t length) {
  *static_cast<std::size_t*>(png_get_io_ptr(png)) += length;
}

void BM_PngLibpngDefault(benchmark::State& state) {
  const Image& image = image_for(state.range(0) != 0);
  std::size_t out_size = 0;
  for (auto _ : state) {
    std::size_t written = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      png_destroy_write_struct(&png, &info);
      break;
    }
    png_set_write_fn(png, &written, count_bytes, nullptr);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::uint8_t* px = image.frames[0].data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
      png_write_row(png, px + std::size_t{y} * image.width * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    out_size = written;
    benchmark::DoNotOptimize(out_size);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * image.frames[0].size());
  state.counters["out_bytes"] = static_cast<double>(out_size);
}

}  // namespace

// Argument: 0 smooth, 1 noisy.
BENCHMARK(BM_PngOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngLibpngDefault)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
