/*
 * Checks the PNG writer against the test's own chunk walk and against external readers. chunks_of
 * splits a saved file into typed chunks; the tests compare the chunk order and the IHDR, sRGB and
 * text chunk contents, then run pngcheck, Pillow, Python's zlib and ImageMagick on files kept on
 * disk. Generated pixel data is read back and compared exactly for 8-bit, 16-bit, one-bit and
 * grey-alpha formats, and the decompressed rows are inspected to see that every filter type gets
 * used. Other tests pin how frames are stacked, which error kind each refusal or failed write
 * gives, and which bytes reach a writer capped at each length.
 */
#include "vantor/texture/image_file_type_png.h"

#include <libdeflate.h>

#include <algorithm>

#include "writer_test_support.h"

namespace vantor::texture {
namespace {

using namespace test;
using F = ImageFormat;

// One chunk as found by chunks_of: its four-letter type and its data, without the length or CRC.
struct Chunk {
  std::string type;
  Bytes data;
};

// The chunks of a PNG file in order (the test's own minimal walk; CRCs are left to pngcheck).
std::vector<Chunk> chunks_of(const Bytes& file) {
  std::vector<Chunk> out;
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(file.size() >= 8 && std::equal(signature.begin(), signature.end(), file.begin()));
  std::size_t pos = 8;
  // Each chunk is a big-endian length, four type bytes, the data and a four-byte CRC, hence 12
  // bytes besides the data.
  while (pos + 12 <= file.size()) {
    const std::uint32_t len = std::uint32_t(file[pos]) << 24 | std::uint32_t(file[pos + 1]) << 16 |
                              std::uint32_t(file[pos + 2]) << 8 | file[pos + 3];
    // A length running past the end stops the walk. The check below then fails because pos falls
    // short of the file size.
    if (pos + 12 + len > file.size()) break;
    out.push_back({std::string(file.begin() + static_cast<std::ptrdiff_t>(pos + 4), file.begin() + static_cast<std::ptrdiff_t>(pos + 8)),
                   Bytes(file.begin() + static_cast<std::ptrdiff_t>(pos + 8), file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + len))});
    pos += 12 + len;
  }
  // Ending exactly at the file size shows that no bytes trail the last whole chunk.
  EXPECT_EQ(pos, file.size());
  return out;
}

std::string chunk_order(const std::vector<Chunk>& chunks) {
  std::string s;
  for (const auto& c : chunks) {
    // Consecutive IDAT chunks count once, so the expected order holds however many IDAT chunks the
    // data is split into.
    if (c.type == "IDAT" && s.ends_with("IDAT ")) continue;
    s += c.type + " ";
  }
  return s;
}

TEST(PngWriter, ChunksAndTextsAreThoseOfTheFormat) {
  for (const ImageFormat format : {F::R8G8B8A8_UNORM_SRGB, F::R8G8B8A8_UNORM}) {
    const bool srgb = format == F::R8G8B8A8_UNORM_SRGB;
    const Bytes file = save_ok(image_of(format, 3, 2, {pattern(24)}), ImageFileType::Png);
    const auto chunks = chunks_of(file);
    EXPECT_EQ(chunk_order(chunks), srgb ? "IHDR sRGB tEXt tEXt IDAT IEND " : "IHDR tEXt tEXt IDAT IEND ");
    // Width 3 and height 2 as big-endian words, bit depth 8, colour type 6 (RGBA), then
    // compression, filter and interlace all 0.
    const Bytes ihdr = {0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0};
    EXPECT_EQ(chunks[0].data, ihdr);
    // Index of the first text chunk; the sRGB chunk, when present, sits between IHDR and it.
    const std::size_t t = srgb ? 2 : 1;
    if (srgb) {
      // The sRGB chunk's data is one rendering-intent byte, here 0.
      EXPECT_EQ(chunks[1].data, Bytes{0});
    }
    const std::string software = "Software";
    // tEXt data is the keyword, a NUL, then the text with no terminator.
    Bytes expected(software.begin(), software.end());
    expected.push_back(0);
    const std::string banner = "Exported by VantorLib";
    expected.insert(expected.end(), banner.begin(), banner.end());
    EXPECT_EQ(chunks[t].data, expected);
    const std::string author = std::string("Author") + '\0' + "Marrowgate";
    EXPECT_EQ(chunks[t + 1].data, Bytes(author.begin(), author.end()));

    const auto path = keep(file, srgb ? "srgb.png" : "linear.png");
    auto check = vantor::testing::run_command({"pngcheck", "-vt", path.string()});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("WARN"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("keyword: Software"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("Exported by VantorLib"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("keyword: Author"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("Marrowgate"), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("sRGB") != std::string::npos, srgb) << check.output;
    // pngcheck's own walk lists the chunks in the same order.
    std::string order;
    // In pngcheck's verbose output each "chunk " is followed by the four-letter type, so the types
    // are collected in file order.
    for (std::size_t at = check.output.find("chunk "); at != std::string::npos; at = check.output.find("chunk ", at + 1)) {
      order += check.output.substr(at + 6, 4) + " ";
    }
    EXPECT_EQ(order, srgb ? "IHDR sRGB tEXt tEXt IDAT IEND " : "IHDR tEXt tEXt IDAT IEND ") << check.output;
    // Neither format may produce a gamma or chromaticity chunk.
    EXPECT_EQ(check.output.find("gAMA"), std::string::npos);
    EXPECT_EQ(check.output.find("cHRM"), std::string::npos);
  }
}

// Varied content: smooth stretches, steps and noise, so that every row filter gets used.
Bytes content(std::size_t n, unsigned seed) {
  Bytes b(n);
  // The seed is multiplied before the sequence starts, so nearby seeds give different noise.
  unsigned x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // The content changes every 64 bytes in a cycle of three: a slow ramp (i / 7), noise from the
    // generator's upper bits, then a sawtooth rising by 4 within the stretch.
    const std::size_t row = i / 64;
    b[i] = row % 3 == 0 ? static_cast<std::uint8_t>(i / 7) : row % 3 == 1 ? static_cast<std::uint8_t>(x >> 16)
                                                                           : static_cast<std::uint8_t>((i % 64) * 4);
  }
  return b;
}

// Pseudo-random bytes: no row filter or match helps, so the stream is compressed as it comes.
Bytes noise(std::size_t n) {
  Bytes b(n);
  // A fixed seed, so the same bytes come out on every run; each byte is the top byte of the
  // generator state.
  std::uint32_t x = 12345;
  for (auto& v : b) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<std::uint8_t>(x >> 24);
  }
  return b;
}

TEST(PngWriter, PillowReadsBackExactlyTheEightBitPixels) {
  struct Case {
    const char* name;
    ImageFormat format;
    std::uint32_t w, h;
    std::string mode;
  };
  const Case cases[] = {
      {"rgba8.png", F::R8G8B8A8_UNORM, 37, 23, "RGBA"},
      {"rgba8_srgb.png", F::R8G8B8A8_UNORM_SRGB, 16, 40, "RGBA"},
      {"grey_alpha8.png", F::R8G8_UNORM, 31, 9, "LA"},
      {"grey8.png", F::R8_UNORM, 64, 17, "L"},
  };
  // For each image this collects the filter-type byte that starts every decompressed row, one
  // digit per row.
  std::string filters_used;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t size = image_byte_size(c.format, c.w, c.h);
    // The image width doubles as the seed, so each case gets different content.
    const Bytes pixels = content(size, c.w);
    const auto path = keep(save_ok(image_of(c.format, c.w, c.h, {pixels}), ImageFileType::Png), c.name);
    // pillow_pixels must give the mode, the size and the exact input bytes in hex.
    EXPECT_EQ(pillow_pixels(path), c.mode + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " " + hex(pixels) + "\n");
    // The row filter types found in the decompressed stream (Python's zlib reads it).
    filters_used += python(
        "import sys, zlib, struct\nfrom PIL import Image\nd = open(sys.argv[1], 'rb').read()\np, z = 8, b''\n"
        "while p < len(d):\n  n, = struct.unpack('>I', d[p:p+4])\n  z += d[p+8:p+8+n] if d[p+4:p+8] == b'IDAT' else b''\n"
        "  p += 12 + n\nim = Image.open(sys.argv[1])\nraw = zlib.decompress(z)\n"
        "rb = im.size[0] * {'RGBA': 4, 'LA': 2, 'L': 1}[im.mode] + 1\n"
        "print(''.join(str(raw[i * rb]) for i in range(im.size[1])))",
        path);
  }
  // Together the images use all five row filters, each decoded exactly above.
  for (char f : std::string("01234")) EXPECT_NE(filters_used.find(f), std::string::npos) << f;
}

TEST(PngWriter, GreyAlphaTakesRedAsGreyAndGreenAsAlpha) {
  // The single R8G8 pixel {200, 50} must read back as grey 200 with alpha 50.
  const auto path = keep(save_ok(image_of(F::R8G8_UNORM, 1, 1, {{200, 50}}), ImageFileType::Png), "ga.png");
  EXPECT_EQ(python("import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).getpixel((0,0)))", path), "(200, 50)\n");
}

TEST(PngWriter, SixteenBitSamplesAreWrittenBigEndian) {
  // Grey: Pillow reads 16-bit grey exactly; the first sample stored as 02 01 is 0x0102.
  Bytes grey = content(2 * 2 * 2, 3);
  // Samples in the image are little-endian, so bytes 02 01 form 0x0102 = 258. Pillow must report
  // that value for pixel (0,0).
  grey[0] = 0x02;
  grey[1] = 0x01;
  const auto grey_path = keep(save_ok(image_of(F::R16_UNORM, 2, 2, {grey}), ImageFileType::Png), "grey16.png");
  std::string expected = "[";
  for (std::size_t i = 0; i < grey.size(); i += 2) {
    // Each expected value is rebuilt from its low byte and then its high byte, as the writer reads
    // them.
    expected += std::to_string(grey[i] | grey[i + 1] << 8) + (i + 2 < grey.size() ? ", " : "]\n");
  }
  EXPECT_EQ(python("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\nprint(list(im.getdata()))", grey_path),
            expected);
  EXPECT_EQ(python("import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).getpixel((0,0)))", grey_path),
            "258\n");

  // Colour and grey with alpha: ImageMagick (16-bit quantum) gives the exact samples, big-endian.
  struct Case {
    const char* name;
    ImageFormat format;
    const char* map;
  };
  for (const Case c : {Case{"rgba16.png", F::R16G16B16A16_UNORM, "rgba:-"}, Case{"ga16.png", F::R16G16_UNORM, "gray:-"}}) {
    SCOPED_TRACE(c.name);
    const std::uint32_t w = 5, h = 3;
    const Bytes samples = content(image_byte_size(c.format, w, h), 11);
    const auto path = keep(save_ok(image_of(c.format, w, h, {samples}), ImageFileType::Png), c.name);
    // convert reads the PNG and prints the raw 16-bit samples most significant byte first; the
    // alpha flags and the map choose the channels.
    auto out = vantor::testing::run_command({"/usr/bin/convert", path.string(), "-depth", "16", "-endian", "MSB",
                                             std::string(c.format == F::R16G16_UNORM ? "-alpha" : "-alpha"),
                                             std::string(c.format == F::R16G16_UNORM ? "off" : "on"), c.map});
    ASSERT_EQ(out.status, 0) << out.output;
    Bytes expected_be;
    for (std::size_t i = 0; i < samples.size(); i += 2) {
      // With alpha off only the grey samples (the even ones) are printed, so the odd samples are
      // skipped.
      if (c.format == F::R16G16_UNORM && (i / 2) % 2 == 1) continue;  // grey only (alpha off)
      // Swapping each byte pair turns the little-endian input into the big-endian bytes convert
      // prints.
      expected_be.push_back(samples[i + 1]);
      expected_be.push_back(samples[i]);
    }
    EXPECT_EQ(hex(Bytes(out.output.begin(), out.output.end())), hex(expected_be));
  }
}

TEST(PngWriter, StacksUpToSixFramesAndWritesOnlyLevelZero) {
  std::vector<Bytes> frames;
  for (int f = 0; f < 8; ++f) {
    // Each frame holds level 0 (64 x 64 x 4 bytes) then level 1 (32 x 32 x 4), all filled with f x
    // 30.
    Bytes frame(64 * 64 * 4 + 32 * 32 * 4, static_cast<std::uint8_t>(f * 30));  // with level 1
    frames.push_back(frame);
  }
  const Image image = image_of(F::R8G8B8A8_UNORM, 64, 64, frames, 2);
  const auto path = keep(save_ok(image, ImageFileType::Png), "cube.png");
  // Six frames of 64 rows stack to 64 x 384. Rows 0 and 63 lie in frame 0 (value 0), row 64 in
  // frame 1 (30), row 200 in frame 3 (90) and row 383 in frame 5 (150). Frames 6 and 7 and level 1
  // are not in the file.
  EXPECT_EQ(python("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                   "print(im.size, [im.getpixel((0, y))[0] for y in (0, 63, 64, 200, 383)])",
                   path),
            "(64, 384) [0, 0, 30, 90, 150]\n");
}

TEST(PngWriter, OneBitRowsStartOnAByte) {
  // 10 x 2: two rows of two bytes.
  const Bytes bits = {0xC0, 0x40, 0xFF, 0xC0};
  const auto path = keep(save_ok(image_of(F::R1_UNORM, 10, 2, {bits}), ImageFileType::Png), "bits.png");
  EXPECT_EQ(python("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('L')\n"
                   "print(im.size, list(im.getdata()))",
                   path),
            "(10, 2) [255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255]\n");
}

TEST(PngWriter, RefusalsAndFailuresHaveTheirKinds) {
  struct Case {
    const char* name;
    Image image;
    TextureErrorKind kind;
    bool writes_nothing;
  };
  // Format refusals and empty input fail before any byte is written. A frame one byte short fails
  // after output has begun (the 8-bit case's first frame is whole), so the writer is not empty.
  const Case cases[] = {
      {"bgra", image_of(F::B8G8R8A8_UNORM, 1, 1, {Bytes(4)}), TextureErrorKind::UnsupportedFileFormat, true},
      {"bc1", image_of(F::BC1_UNORM, 4, 4, {Bytes(8)}), TextureErrorKind::UnsupportedFileFormat, true},
      {"no frames", image_of(F::R8_UNORM, 4, 4, {}), TextureErrorKind::PngEncoding, true},
      {"width 0", image_of(F::R8_UNORM, 0, 4, {Bytes(4)}), TextureErrorKind::PngEncoding, true},
      {"short 8-bit frame", image_of(F::R8_UNORM, 4, 4, {Bytes(16), Bytes(15)}), TextureErrorKind::UnsupportedUnpack, false},
      {"short 16-bit frame", image_of(F::R16_UNORM, 4, 4, {Bytes(31)}), TextureErrorKind::UnsupportedUnpack, false},
  };
  for (const auto& c : cases) {
    MemoryWriter writer;
    auto r = c.image.save(writer, ImageFileType::Png);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name;
    EXPECT_EQ(writer.bytes().empty(), c.writes_nothing) << c.name;
    if (c.kind == TextureErrorKind::UnsupportedFileFormat) {
      // For format refusals the whole error must equal the one built from Png and the image's own
      // format.
      EXPECT_EQ(r.error(), TextureError::unsupported_file_format(ImageFileType::Png, c.image.format));
    }
  }
}

TEST(PngWriter, EveryFailedWriteIsReported) {
  // A small image is compressed when the stream finishes: a failed write there, as in the
  // header chunks, is the encoder's failure.
  const Image image = image_of(F::R8G8B8A8_UNORM, 9, 7, {content(9 * 7 * 4, 5)});
  const Bytes whole = save_ok(image, ImageFileType::Png);
  for (std::size_t limit = 0; limit < whole.size(); ++limit) {
    MemoryWriter writer(limit);
    auto r = image.save(writer, ImageFileType::Png);
    ASSERT_FALSE(r) << limit;
    EXPECT_EQ(r.error().kind, TextureErrorKind::PngEncoding) << limit;
    EXPECT_EQ(writer.bytes(), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(limit)));
  }
}

TEST(PngWriter, LargeNoisyAndSmoothImagesStayValid) {
  // Large enough to span several IDAT chunks and to take both compressors.
  const std::uint32_t w = 700, h = 500;
  // 700 x 500 RGBA is 1,400,000 bytes.
  Bytes smooth(std::size_t{w} * h * 4);
  // Each byte is the pixel's column divided by 3 plus 50 per channel, so all rows are equal and
  // compress well.
  for (std::size_t i = 0; i < smooth.size(); ++i) smooth[i] = static_cast<std::uint8_t>((i / 4 % w) / 3 + (i % 4) * 50);
  for (const auto& [name, pixels] : {std::pair{"smooth.png", smooth}, std::pair{"noisy.png", noise(smooth.size())}}) {
    const auto path = keep(save_ok(image_of(F::R8G8B8A8_UNORM, w, h, {pixels}), ImageFileType::Png), name);
    auto check = vantor::testing::run_command({"pngcheck", path.string()});
    EXPECT_EQ(check.status, 0) << check.output;
    // The CRC of Pillow's decoded bytes must equal libdeflate's CRC of the input, which checks the
    // whole image without printing it.
    EXPECT_EQ(python("import sys, zlib\nfrom PIL import Image\nim=Image.open(sys.argv[1])\nprint(zlib.crc32(im.tobytes()))",
                     path),
              std::to_string(libdeflate_crc32(0, pixels.data(), pixels.size())) + "\n");
    // A writer failing part-way: in the header chunks it is the encoder's failure; in the IDAT
    // chunks it is an Io error while the noisy image streams its pixel data, and the encoder's
    // failure when the smooth one is compressed as the stream finishes.
    const std::size_t whole = vantor::testing::read_file(path).size();
    const bool noisy = std::string(name) == "noisy.png";
    // The caps fall at the very start, inside the header chunks at 60 bytes, a third of the way
    // in, and one byte short of the end.
    for (std::size_t limit : {std::size_t{0}, std::size_t{60}, whole / 3, whole - 1}) {
      MemoryWriter writer(limit);
      auto r = image_of(F::R8G8B8A8_UNORM, w, h, {pixels}).save(writer, ImageFileType::Png);
      ASSERT_FALSE(r) << name << " " << limit;
      // Only the noisy image capped at a third of its size is expected to fail as Io; every other
      // cap is expected as PngEncoding.
      const bool streaming = noisy && limit == whole / 3;  // the last chunks come with finishing
      EXPECT_EQ(r.error().kind, streaming ? TextureErrorKind::Io : TextureErrorKind::PngEncoding)
          << name << " " << limit;
    }
  }
}

}  // namespace
}  // namespace vantor::texture
