/*
 * Works out where each asset kind's files go under the output folder and writes them there. Images
 * are converted to a target format and written through a replacing file writer. Models and
 * animations go through write_staged, which writes into a hidden staging folder and renames the
 * whole set into place. Raw file members are written one at a time with write_file_replacing.
 * Every folder or file built from a name in the game's files passes through join_inside, which
 * refuses a result outside its base. Folders are created with error codes rather than exceptions,
 * and each failure is returned as a ReaderError.
 */
#include "export_routines.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include <vantor/animation/animation_file_type_cast.h>
#include <vantor/core/buffered_writer.h>
#include <vantor/core/path.h>
#include <vantor/core/pending_writes.h>
#include <vantor/model/file_name_sanitizer.h>
#include <vantor/model/model_file_type.h>
#include <vantor/texture/byte_writer.h>
#include <vantor/texture/image_format.h>
#include <vantor/threads/parallel.h>

#include "image_asset.h"
#include "material_asset.h"

namespace duskreaver {

namespace fs = std::filesystem;
namespace texture = vantor::texture;
using vantor::app::Settings;
using vantor::model::sanitize_file_name;
using vantor::model::sanitize_path;

namespace {

// The OS error code and the path become an Io error of the create-folder kind; staging and
// cancellation failures are reported through it too.
ReaderError folder_error(const std::error_code& ec, const fs::path& folder) {
  return ReaderError::create_folder(vantor::Error{vantor::ErrorKind::Io, 0, ec.value(), folder.string()});
}

// An existing folder is no error for create_directories; a file in the way or a refused creation
// sets `ec`.
ReaderResult<void> create_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(folder_error(ec, folder));
  return {};
}

// The parent of a sanitised path as text ("" when it has none).
std::string parent_text(const fs::path& s) { return s.parent_path().generic_string(); }

// Both ends are inclusive, so in(14, 9, 14) is true.
bool in(std::uint32_t f, std::uint32_t lo, std::uint32_t hi) { return f >= lo && f <= hi; }
// The formats in this fixed set go to one target per file type in export_target_format: 29 for Png
// and Tiff, 91 for Tga.
bool is_srgb_set(std::uint32_t f) {
  return f == 29 || f == 72 || f == 75 || f == 78 || f == 91 || f == 93 || f == 99;
}

// `given` when set, else output/<kind>/parent(S); created.
ReaderResult<fs::path> kind_folder(const Settings& settings, const std::optional<fs::path>& given,
                                   std::string_view kind, const fs::path& s) {
  // A given folder is used as it is and is not passed through join_inside. Otherwise, when `s` has
  // no parent, the join is "images/" and join_inside drops the empty last component. For example,
  // "tex/a.png" gives output/images/tex and "a.png" gives output/images.
  fs::path folder;
  if (given) {
    folder = *given;
  } else {
    auto joined = join_inside(output_directory(settings), std::string(kind) + "/" + parent_text(s));
    if (!joined) return joined;
    folder = std::move(*joined);
  }
  if (auto made = create_folder(folder); !made) return fail(std::move(made.error()));
  return folder;
}

// A name for a staging folder that no other job picks.
std::string staging_name() {
  // The counter is shared by all threads and the generator is per thread. Two draws that happen to
  // match still differ by counter, giving names like ".staging-" plus 16 hex digits, "-", and the
  // count.
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format(".staging-{:016x}-{}", rng(), counter.fetch_add(1, std::memory_order_relaxed));
}

// A fresh staging folder inside `folder`, recorded as pending under `gate`.
ReaderResult<fs::path> make_staging_folder(const fs::path& folder, vantor::WriteGate& gate) {
  std::error_code ec;
  // create_directory returns false without an error when the name already exists, so a fresh name
  // is tried. After attempts 0 to 8 (nine names) this reports file_exists; any real error stops at
  // once.
  for (int attempt = 0;; ++attempt) {
    fs::path staging = folder / staging_name();
    if (fs::create_directory(staging, ec)) {
      gate.track(staging);
      return staging;
    }
    if (ec || attempt == 8) {
      return fail(folder_error(ec ? ec : std::make_error_code(std::errc::file_exists), staging));
    }
  }
}

// A pending folder, removed with all it holds when this ends (unless its path was cleared).
struct TemporaryFolder {
  // An empty path means there is nothing to remove. Copying is deleted so that one folder is never
  // removed twice or untracked twice.
  fs::path path;
  TemporaryFolder() = default;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    if (path.empty()) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
    vantor::untrack_pending(path);
  }
};

}  // namespace

ExportContext make_export_context(const AssetTables& tables, Settings settings) {
  // The controller is default-constructed and the last member is null, as the header says: no
  // handed-over set.
  return ExportContext{std::move(settings), tables.ids, tables.search_results, tables.assets,
                       vantor::app::Controller{}, nullptr};
}

fs::path output_directory(const Settings& settings) {
  if (settings.output_directory) return fs::path(*settings.output_directory);
  return vantor::app::default_output_directory();
}

ReaderResult<fs::path> join_inside(const fs::path& base, std::string_view relative) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The loop runs to i == size so that the last component is flushed. "a/../../b" keeps only "b",
  // because the second ".." finds nothing left to pop. "/etc" keeps "etc", because the leading
  // empty component is dropped.
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != '/' && relative[i] != '\\') continue;
    std::string_view part = relative.substr(start, i - start);
    start = i + 1;
    // A drive ("C:" or "C:name") counts only as the first component.
    if (parts.empty() && part.size() >= 2 && part[1] == ':' &&
        ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'))) {
      // Only the first kept component loses a drive. "C:" alone becomes empty and is dropped;
      // "C:x" becomes "x".
      part.remove_prefix(2);
    }
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  fs::path out = base;
  for (std::string_view part : parts) out /= fs::path(std::string(part));
  // This is a second check on the built path. A relative path that begins with ".." lies outside
  // `base` and is refused as InvalidData.
  const fs::path rel = out.lexically_normal().lexically_relative(base.lexically_normal());
  if (!rel.empty() && *rel.begin() == "..") {
    return fail(ReaderError::invalid_data(0, "path outside the output folder: " + std::string(relative)));
  }
  return out;
}

ReaderResult<void> write_staged(const fs::path& folder,
                                const std::function<vantor::Result<void>(const fs::path&)>& write,
                                ReaderError (*wrap)(vantor::Error)) {
  // The target folder is created first and the staging folder is made inside it, so each rename
  // below moves between sibling entries of `folder`.
  if (auto made = create_folder(folder); !made) return made;
  // Declared outside the gate's block so that the staging folder lives to the end and is removed
  // on every return path.
  TemporaryFolder staging;
  {
    // Made and recorded in one step, so that the end of writes finds and removes it.
    vantor::WriteGate gate;
    // A gate that will not open means writes have ended, so nothing is staged and the call reports
    // a cancelled operation.
    if (!gate.open()) {
      return fail(folder_error(std::make_error_code(std::errc::operation_canceled), folder / ".staging"));
    }
    auto made = make_staging_folder(folder, gate);
    if (!made) return fail(std::move(made.error()));
    staging.path = std::move(*made);
  }
  // The writer sees only the staging folder. Its error is turned into this caller's kind by
  // `wrap`, such as model_writer or animation_writer.
  if (auto written = write(staging.path); !written) return fail(wrap(std::move(written.error())));
  const auto io_error = [&](const std::error_code& ec, const fs::path& path) {
    return wrap(vantor::Error{vantor::ErrorKind::Io, 0, ec.value(), path.string()});
  };
  // Every step reports through `ec`: a folder that cannot be read fails this asset, never throws.
  std::error_code ec;
  std::vector<fs::path> names;
  // Names are collected first and sorted, so the moves happen in a fixed name order whatever order
  // the directory listing gives.
  for (fs::directory_iterator it(staging.path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename());
  }
  if (ec) return fail(io_error(ec, staging.path));
  std::sort(names.begin(), names.end());

  // The files move into place together, unless writes have ended, when none does; the end of
  // writes waits for this gate, so it finds the set either moved or put back.
  TemporaryFolder aside;  // the files replaced, made at the first one
  // This gate is held through both the moves and any undo, so the end of writes waits for the
  // whole block.
  vantor::WriteGate gate;
  if (!gate.open()) return fail(io_error(std::make_error_code(std::errc::operation_canceled), staging.path));
  struct Move {
    fs::path name;
    bool replaced = false;  // the previous file is in `aside`
    bool moved = false;     // the new file is in place
  };
  std::vector<Move> moves;
  std::optional<ReaderError> failure;
  for (const fs::path& name : names) {
    const fs::path target = folder / name;
    // The entry is added before any step on it, so the undo also sees the file whose move failed
    // part way.
    Move& move = moves.emplace_back(Move{name});
    // A folder under the target's name is never moved: the rename onto it fails below.
    const fs::file_status status = fs::symlink_status(target, ec);
    // An existing file or link is kept aside before it is replaced. A folder under the target's
    // name skips this and fails at the rename.
    if (fs::exists(status) && !fs::is_directory(status)) {
      // The aside folder is made only at the first existing target, so a set of entirely new names
      // never creates one.
      if (aside.path.empty()) {
        auto made = make_staging_folder(folder, gate);
        if (!made) {
          failure = std::move(made.error());
          break;
        }
        aside.path = std::move(*made);
      }
      // A second link keeps the previous file while the rename below replaces it in one step;
      // where the file system has no links, the file itself moves aside.
      fs::create_hard_link(target, aside.path / name, ec);
      // A link that failed for any reason other than the target missing is retried as a move of
      // the file itself.
      if (ec && ec != std::errc::no_such_file_or_directory) fs::rename(target, aside.path / name, ec);
      if (!ec) {
        move.replaced = true;
      } else if (ec != std::errc::no_such_file_or_directory) {  // gone meanwhile: nothing to keep
        failure = io_error(ec, target);
        break;
      }
    } else if (status.type() == fs::file_type::none) {
      // A type of none means symlink_status itself failed, and `ec` holds its reason.
      failure = io_error(ec, target);
      break;
    }
    // The rename replaces the target in one step. The previous file survives through its second
    // link in `aside`.
    fs::rename(staging.path / name, target, ec);
    if (ec) {
      failure = io_error(ec, target);
      break;
    }
    move.moved = true;
  }
  // On success both TemporaryFolder destructors run: staging (now empty) and aside (holding the
  // replaced files) are removed.
  if (!failure) return {};

  // Put the previous set back, the last move first: a replaced file returns over the new one, a
  // new file without a predecessor is removed. A previous file that cannot return stays in the
  // aside folder, which is then kept.
  bool kept = false;
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    const fs::path target = folder / it->name;
    if (it->replaced) {
      fs::rename(aside.path / it->name, target, ec);
      // The previous file stays in `aside`. A new file that cannot be removed is ignored, as the
      // header says.
      if (ec) kept = true;
    } else if (it->moved) {
      fs::remove(target, ec);
    }
  }
  // Untracking and clearing the path stop the destructor, so the kept folder survives with the
  // files that could not return.
  if (kept) {
    vantor::untrack_pending(aside.path);
    aside.path.clear();
  }
  return fail(std::move(*failure));
}

std::uint32_t export_target_format(texture::ImageFileType type, std::uint32_t f) noexcept {
  // Each file type sends a source format to a fixed target. Dds keeps formats below 1025 and sends
  // 1025 and above to 28. Pvr keeps every format.
  switch (type) {
    case texture::ImageFileType::Dds:
      return f >= 1025 ? 28 : f;
    case texture::ImageFileType::Png:
      // Checks run in order and the first match wins. For Png, 10 gives 11; 55 matches no set and
      // gives 28.
      if (in(f, 9, 14) || in(f, 33, 38) || in(f, 94, 96)) return 11;
      if (is_srgb_set(f)) return 29;
      if (f == 53 || f == 54 || in(f, 56, 59)) return 56;
      if (in(f, 60, 62) || f == 64 || in(f, 79, 81)) return 61;
      if (f == 66) return 66;
      return 28;
    case texture::ImageFileType::Tiff:
      // Tiff checks its first set before the shared ranges, so 10 gives 2 here while Png gives 11.
      if (f == 2 || f == 6 || f == 10 || f == 16 || f == 34 || in(f, 94, 96)) return 2;
      if (f == 9 || in(f, 11, 14) || f == 33 || in(f, 35, 38)) return 11;
      if (is_srgb_set(f)) return 29;
      if (f == 41 || f == 54) return 41;
      if (f == 53 || in(f, 56, 59)) return 56;
      if (in(f, 60, 62) || f == 64 || in(f, 79, 81)) return 61;
      return 28;
    case texture::ImageFileType::Tga:
      if (is_srgb_set(f)) return 91;
      if (f == 53 || f == 54 || in(f, 56, 62) || f == 64 || f == 66 || in(f, 79, 81)) return 61;
      return 87;
    case texture::ImageFileType::Pvr:
      return f;
  }
  // Reached only for a type value outside the listed enumerators; the format is then kept.
  return f;
}

fs::path image_export_file_name(std::string_view name, texture::ImageFileType type) {
  const fs::path file_name = sanitize_path(name).filename();
  if (file_name.empty()) return {};
  return vantor::with_extension(file_name, texture::image_file_type_extension(type));
}

ReaderResult<void> export_image(const Settings& settings, std::string_view name, texture::Image image,
                                const ExportImageOptions& options) {
  // `s` chooses the folder and image_export_file_name chooses the file, both from the same
  // sanitised name, so the two always agree.
  const fs::path s = sanitize_path(name);
  const fs::path file_name = image_export_file_name(name, settings.image_file_type);
  if (file_name.empty()) return fail(ReaderError::no_file_name(std::string(name)));
  auto made = kind_folder(settings, options.folder, "images", s);
  if (!made) return fail(std::move(made.error()));
  const fs::path& folder = *made;

  texture::ConvertOptions convert;
  // Only hint 1 applies the normal-map setting; any other hint keeps the default conversion
  // options.
  if (options.normal_map_hint == 1) {
    switch (settings.image_normal_map_processing) {
      case vantor::ImageNormalMapProcessing::None: convert.kind = texture::ConvertOptions::None; break;
      case vantor::ImageNormalMapProcessing::OpenGl: convert.kind = texture::ConvertOptions::ReconstructZBc5; break;
      case vantor::ImageNormalMapProcessing::DirectX:
        convert.kind = texture::ConvertOptions::ReconstructZBc5InvertY;
        break;
    }
  }
  const std::uint32_t target =
      export_target_format(settings.image_file_type, static_cast<std::uint32_t>(image.format));
  if (auto converted = image.convert(static_cast<texture::ImageFormat>(target), convert); !converted) {
    return fail(ReaderError::image_export(std::move(converted.error())));
  }

  const fs::path path = folder / file_name;
  // Exports can be made again: the rename keeps half files out of sight, no sync per file.
  auto file = vantor::BufferedFileWriter::create_replacing(path, vantor::ReplaceSync::None);
  if (!file) return fail(ReaderError::image_export(texture::TextureError::io_error(std::move(file.error()))));
  texture::BufferedFileSink sink(*file);
  if (auto saved = image.save(sink, settings.image_file_type); !saved) {
    return fail(ReaderError::image_export(std::move(saved.error())));  // the temporary is removed
  }
  // Without finish the file never appears under `path`, even though save succeeded.
  if (auto done = file->finish(); !done) {
    return fail(ReaderError::image_export(texture::TextureError::io_error(std::move(done.error()))));
  }
  return {};
}

ReaderResult<void> export_image_asset(const ResourceEntry& entry, const ExportContext& context,
                                      const std::optional<fs::path>& folder) {
  auto image = load_image_asset(entry);
  if (!image) return fail(std::move(image.error()));
  // Hint 1 treats every image asset as a possible normal map.
  return export_image(context.settings, entry.name, std::move(*image), ExportImageOptions{folder, 1});
}

ReaderResult<fs::path> model_export_folder(const Settings& settings, std::string_view name) {
  const fs::path s = sanitize_path(name);
  // For example, "mdl/hero.x" gives models/mdl and "hero.x" gives models/hero.
  std::string sub = parent_text(s);
  if (sub.empty()) sub = s.stem().generic_string();
  auto folder = join_inside(output_directory(settings), "models/" + sub);
  if (!folder) return folder;
  if (auto made = create_folder(*folder); !made) return fail(std::move(made.error()));
  return folder;
}

ReaderResult<void> write_model_files(const vantor::model::Model& model, const fs::path& folder,
                                     const std::string& file_name, std::span<const std::uint8_t> formats) {
  using vantor::model::ModelFileType;
  // A model with hairs and no meshes is written only in the Cast format. An empty format list
  // writes nothing and succeeds.
  const bool hair_only = !model.hairs.empty() && model.meshes.empty();
  std::atomic<bool> stop{false};
  std::mutex first_mutex;
  std::optional<ReaderError> first;
  vantor::threads::parallel_for(formats.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const auto type = static_cast<ModelFileType>(formats[i]);
      // The stop flag is checked only before a format starts, so formats already writing finish.
      // The mutex keeps the first error; later errors are dropped.
      if (stop.load(std::memory_order_acquire)) return;
      if (hair_only && type != ModelFileType::Cast) continue;
      // Each format is its own staged set, so an earlier format stays in place when a later one
      // fails.
      auto written = write_staged(
          folder, [&](const fs::path& staging) { return vantor::model::save_model(model, staging / file_name, type); },
          &ReaderError::model_writer);
      if (!written) {
        std::lock_guard lock(first_mutex);
        if (!first) first = std::move(written.error());
        stop.store(true, std::memory_order_release);
      }
    }
  });
  if (first) return fail(std::move(*first));
  return {};
}

ReaderResult<void> export_model(const Settings& settings, std::string_view name, vantor::model::Model& model,
                                const ExportModelOptions& options) {
  const fs::path file_name = sanitize_path(name).filename();
  if (file_name.empty()) return fail(ReaderError::no_file_name(std::string(name)));
  // The model is scaled in place. A custom scale overrides the caller's default of 100; with
  // auto_scale off the model is left unchanged.
  if (settings.auto_scale) model.scale(settings.custom_scale.value_or(options.default_scale));
  const std::vector<std::uint8_t> formats = vantor::app::flags_to_indices(settings.model_settings);
  return write_model_files(model, options.folder, file_name.string(), formats);
}

ReaderResult<void> export_animation(const Settings& settings, std::string_view name,
                                    vantor::animation::Animation& animation, const ExportAnimationOptions& options) {
  const fs::path s = sanitize_path(name);
  const fs::path file_name = s.filename();
  if (file_name.empty()) return fail(ReaderError::no_file_name(std::string(name)));
  auto made = kind_folder(settings, options.folder, "animations", s);
  if (!made) return fail(std::move(made.error()));
  const fs::path& folder = *made;
  // Scaling and folder creation both happen before the Cast check, so both take place even when
  // nothing is written.
  if (settings.auto_scale) animation.scale_translations(settings.custom_scale.value_or(options.default_scale));
  // With the Cast bit clear the export succeeds without writing any file.
  if ((settings.anim_settings & vantor::app::AnimSettings::EXPORT_CAST) == 0) return {};
  const vantor::animation::AnimationFileType types[] = {vantor::animation::AnimationFileType::Cast};
  return write_staged(
      folder,
      [&](const fs::path& staging) {
        return vantor::animation::write_animation_files(animation, staging, file_name.string(), types);
      },
      &ReaderError::animation_writer);
}

ReaderResult<fs::path> material_export_folder(const Settings& settings, std::string_view material_name,
                                              const std::optional<fs::path>& folder, bool create) {
  fs::path path;
  if (folder) {
    path = *folder;
  } else {
    // The material's name is cleaned component by component; the output folder is kept as set.
    auto joined = join_inside(output_directory(settings),
                              "materials/" + sanitize_path(material_name).generic_string());
    if (!joined) return joined;
    path = std::move(*joined);
  }
  if (create) {
    if (auto made = create_folder(path); !made) return fail(std::move(made.error()));
  }
  return path;
}

vantor::model::Material export_material(const Settings& settings, const ResourceEntry& entry,
                                        const ExportMaterialOptions& options, const ExportContext& context) {
  using vantor::app::ModelMaterialProcessing;
  // This is the folder that the material's textures are exported into; it stays empty when none
  // can be worked out.
  std::optional<fs::path> images;
  bool export_textures = options.export_textures;
  switch (settings.model_material_processing) {
    case ModelMaterialProcessing::InMaterialFolder: {
      // The folder is not created here (create is false). A join that fails leaves `images` empty
      // and the file names unchanged.
      auto folder = material_export_folder(settings, entry.name, std::nullopt, false);
      if (folder) images = std::move(*folder);
      break;
    }
    case ModelMaterialProcessing::InModelFolder:
      // Without a model folder, as in the preview, no image folder is set.
      if (options.model_folder) images = *options.model_folder / "_images";
      break;
    case ModelMaterialProcessing::Skip:
      // With Skip no textures are written and `images` stays empty, so the file names below are
      // not rewritten.
      export_textures = false;
      break;
  }
  auto loaded = load_material_asset(entry, context, images, export_textures);
  vantor::model::Material material;
  if (loaded) {
    material = std::move(*loaded);
  } else {
    // A material that cannot be read still yields a result with the entry's name.
    material.name = entry.name;
    material.textures.reserve(16);
  }
  if (images && options.model_folder) {
    // The read lock is held for the whole loop, so the image assets it looks up stay in the map.
    const auto assets = context.assets->read();
    for (auto& t : material.textures) {
      // The file the image export wrote; a reference to an image that names no file names none.
      const Asset* image = assets->find(t.asset_id);
      const fs::path written = image ? image_export_file_name(image->name(), settings.image_file_type) : fs::path();
      if (written.empty()) {
        t.file_name.clear();
        continue;
      }
      const fs::path file = *images / written;
      // Here lexically_relative would give an empty path, so the absolute path is kept. This
      // arises for InMaterialFolder when the output folder is absolute and the model folder is
      // relative.
      if (file.is_absolute() && options.model_folder->is_relative()) {
        t.file_name = file.string();
      } else {
        // Model folder out/models/hero with images in its _images folder gives "_images/a.png".
        // With images in out/materials/m, the reference becomes "../../materials/m/a.png".
        t.file_name = file.lexically_relative(*options.model_folder).string();
      }
    }
  }
  if (options.model_folder) {
    // A reference that names no file would be written as an empty texture name: the model's
    // files leave it out. The preview keeps it, as it draws the image by its id.
    std::erase_if(material.textures, [](const vantor::model::MaterialTextureRef& t) { return t.file_name.empty(); });
  }
  return material;
}

ReaderResult<fs::path> raw_export_folder(const Settings& settings, std::string_view name,
                                         std::string_view folder_name, bool create_parent) {
  auto path = join_inside(output_directory(settings),
                          std::string(folder_name) + "/" + sanitize_path(name).generic_string());
  if (!path) return path;
  if (create_parent) {
    if (auto made = create_folder(path->parent_path()); !made) return fail(std::move(made.error()));
  }
  return path;
}

ReaderResult<void> export_raw_file(const Settings& settings, const ResourceEntry& entry) {
  // The parent is not created here, because the line below creates the full folder itself.
  auto folder = raw_export_folder(settings, entry.name, "raw_files", false);
  if (!folder) return fail(std::move(folder.error()));
  if (auto made = create_folder(*folder); !made) return made;
  // Members are written in order. Members already written stay when a later one fails.
  for (const ResourceMember& member : entry.members) {
    auto bytes = read_member(entry, member);
    if (!bytes) return fail(std::move(bytes.error()));
    const std::string file_name = sanitize_file_name(member.name);
    if (file_name.empty()) return fail(ReaderError::no_file_name(member.name));
    // A sanitised member name still goes through join_inside, so it cannot leave the raw file's
    // folder.
    auto path = join_inside(*folder, file_name);
    if (!path) return fail(std::move(path.error()));
    const auto written = vantor::write_file_replacing(
        *path, std::as_bytes(std::span(bytes->data(), bytes->size())), vantor::ReplaceSync::None);
    // An error with no OS code is reported as EIO.
    if (!written) return fail(ReaderError::os(written.error().os_error ? written.error().os_error : EIO, path->string()));
  }
  return {};
}

}  // namespace duskreaver
