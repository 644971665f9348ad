#pragma once
// Helpers of the writer tests: images from bytes, saving into memory, keeping the file under
// the test's output folder, and asking outside readers (python3 with Pillow, pngcheck,
// tiffdump) about it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vantor/testing/test_output.h"
#include "vantor/texture/byte_writer.h"
#include "vantor/texture/image.h"

namespace vantor::texture::test {

using Bytes = std::vector<std::uint8_t>;

inline Image image_of(ImageFormat format, std::uint32_t w, std::uint32_t h, std::vector<Bytes> frames,
                      std::uint32_t mipmaps = 1) {
  Image image;
  image.format = format;
  image.width = w;
  image.height = h;
  image.mipmaps = mipmaps;
  image.frames.assign(frames.begin(), frames.end());
  return image;
}

// Bytes 0, 1, 2, ... with a per-frame offset, so frames differ.
inline Bytes pattern(std::size_t n, std::uint8_t start = 0, std::uint8_t step = 1) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(start + i * step);
  return b;
}

inline std::uint32_t u32le(const Bytes& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline std::uint16_t u16le(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Saves `image` as `type` into memory; the test fails on an error.
inline Bytes save_ok(const Image& image, ImageFileType type) {
  MemoryWriter writer;
  auto r = image.save(writer, type);
  EXPECT_TRUE(r) << (r ? "" : r.error().message());
  return writer.take();
}

// Writes `bytes` to <test output folder>/<name> and returns the path.
inline std::filesystem::path keep(const Bytes& bytes, const std::string& name) {
  const auto path = vantor::testing::test_output_dir() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Runs a python3 snippet with the file as sys.argv[1]; returns its output (fails the test on a
// non-zero exit).
inline std::string python(const std::string& script, const std::filesystem::path& file) {
  auto r = vantor::testing::run_command({"/usr/bin/python3", "-c", script, file.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

// Mode, size and hex pixels of the image as Pillow reads it: "RGBA 2x3 00ff...".
inline std::string pillow_pixels(const std::filesystem::path& file) {
  return python(
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n"
      "print(im.mode, '%dx%d' % im.size, im.tobytes().hex())",
      file);
}

inline std::string hex(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (auto v : b) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

}  // namespace vantor::texture::test
