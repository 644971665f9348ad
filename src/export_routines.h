#pragma once
// The export routines of each asset kind: where every exported file goes in the output tree,
// how models and animations are scaled, which format an image is converted to, and where
// material textures go. The per-asset job and the scheduler (asset_exporter.h) call them.
//
// Output tree, for an asset name N with S = sanitize_path(N):
//   images      output/images/parent(S)/file_name(S), extension of the image file type
//   models      output/models/parent(S) (or output/models/stem(S) when S has no parent)
//   animations  output/animations/parent(S)/file_name(S).cast
//   materials   output/materials/<sanitised material name>/ (the textures only)
//   raw files   output/raw_files/S/<sanitised member name>, one file per member
//
// Limits: every folder and file built from a name in the game's files is joined through
// `join_inside`, so it lies under the output folder whatever the name holds. Every exported
// file is written under a temporary name beside its target and renamed into place: a reader
// never sees half a file, and of two jobs writing the same file at once the survivor is whole.
// The files of one model format move into place as a set: when one cannot, the folder is put
// back as it was (`write_staged`).
// The temporaries are pending writes (vantor/core/pending_writes.h): when the program ends in
// the middle of an export they are removed, and nothing more moves into place.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <vantor/animation/animation.h>
#include <vantor/app/settings.h>
#include <vantor/core/error.h>
#include <vantor/model/model.h>
#include <vantor/texture/image.h>

#include "asset_exporter.h"
#include "duskreaver.h"
#include "reader_error.h"
#include "resource_file.h"

namespace duskreaver {

// A context over the manager's tables with a copy of `settings`, no controller and no
// handed-over set.
ExportContext make_export_context(const AssetTables& tables, vantor::app::Settings settings);

// The folder exports go to: the settings' output folder, else the default one.
std::filesystem::path output_directory(const vantor::app::Settings& settings);

// `base` joined with the components of `relative` (split at '/' and '\'): empty components,
// roots, drive letters ("C:") and "." are dropped, ".." removes the component before it but
// never one of `base`'s. The result is checked to lie under `base` (InvalidData otherwise).
ReaderResult<std::filesystem::path> join_inside(const std::filesystem::path& base,
                                                std::string_view relative);

// Runs `write(staging)` with a fresh folder inside `folder` (created), then moves every file
// `write` left there into `folder`, in name order, each in one rename, keeping each file it
// replaces aside. When a move fails (a folder under the target's name, a refused rename), the
// moves made are undone before that failure is returned: every replaced file is put back and
// every new file without a predecessor removed, so `folder` holds its previous files again.
// The staging folders are removed in any case. Writers that take a path get whole-file
// replacement this way. Once writes have ended nothing moves into place.
// Limits: where the file system has no hard links, a replaced file is moved aside, so its name
// is missing until the new file's rename. Undoing assumes nobody else changes these names
// meanwhile: a previous file that cannot return stays in a hidden ".staging-" folder inside
// `folder`, a new file that cannot be removed stays, and when another job writes the same
// names at once, undoing can replace or remove that job's file. Each call is one set: of a
// model written in several formats, the formats written before a failure stay.
ReaderResult<void> write_staged(const std::filesystem::path& folder,
                                const std::function<vantor::Result<void>(const std::filesystem::path&)>& write,
                                ReaderError (*wrap)(vantor::Error));

struct ExportImageOptions {
  std::optional<std::filesystem::path> folder;  // none: the image folder of the output tree
  std::uint8_t normal_map_hint = 1;             // 1: may be a normal map (OpenGL convention)
};

struct ExportModelOptions {
  std::filesystem::path folder;
  float default_scale = 100.0f;
};

struct ExportAnimationOptions {
  std::optional<std::filesystem::path> folder;  // none: the animation folder of the output tree
  float default_scale = 100.0f;
};

struct ExportMaterialOptions {
  std::optional<std::filesystem::path> model_folder;  // none for the preview
  bool export_textures = false;                       // true exactly when a model folder is given
};

// The DXGI format an image of format `format` is converted to before it is written as `type`.
std::uint32_t export_target_format(vantor::texture::ImageFileType type, std::uint32_t format) noexcept;

// The name of the file an image asset named `name` is exported to, in whichever folder: the last
// component of the sanitised name with its extension replaced by `type`'s ("tex/a." gives "a_.png"
// for Png); empty when the sanitised name has no last component. Texture references of exported
// models are built from it too, so they name exactly the files written.
std::filesystem::path image_export_file_name(std::string_view name, vantor::texture::ImageFileType type);

// Converts `image` as the settings ask and writes it as the settings' image file type.
ReaderResult<void> export_image(const vantor::app::Settings& settings, std::string_view name,
                                vantor::texture::Image image, const ExportImageOptions& options);

// Reads the image asset of `entry` and exports it (into `folder` when given).
ReaderResult<void> export_image_asset(const ResourceEntry& entry, const ExportContext& context,
                                      const std::optional<std::filesystem::path>& folder);

// The model folder of the asset named `name`, created.
ReaderResult<std::filesystem::path> model_export_folder(const vantor::app::Settings& settings,
                                                        std::string_view name);

// Scales `model` as the settings ask and writes every chosen model format into the folder.
ReaderResult<void> export_model(const vantor::app::Settings& settings, std::string_view name,
                                vantor::model::Model& model, const ExportModelOptions& options);

// The formats of `export_model`, written in parallel; the first failure stops formats not yet
// started and is the result. A hair-only model is written only as Cast.
ReaderResult<void> write_model_files(const vantor::model::Model& model, const std::filesystem::path& folder,
                                     const std::string& file_name, std::span<const std::uint8_t> formats);

// Scales the translations of `animation` as the settings ask and writes it as Cast when the
// settings choose Cast (the folder is created either way).
ReaderResult<void> export_animation(const vantor::app::Settings& settings, std::string_view name,
                                    vantor::animation::Animation& animation,
                                    const ExportAnimationOptions& options);

// `folder` when given, else output/materials/<sanitised material name>; created when `create`.
ReaderResult<std::filesystem::path> material_export_folder(const vantor::app::Settings& settings,
                                                           std::string_view material_name,
                                                           const std::optional<std::filesystem::path>& folder,
                                                           bool create);

// The material of `entry` for a model, its textures exported as the settings ask and their
// file names those of the files written (`image_export_file_name`), relative to the model
// folder. With a model folder, a reference whose name gives no file name (nothing left after
// cleaning, or no relative path to it) is left out, so no model file names an empty texture.
// Never fails: a material that cannot be read is an empty one named after the asset.
vantor::model::Material export_material(const vantor::app::Settings& settings, const ResourceEntry& entry,
                                        const ExportMaterialOptions& options, const ExportContext& context);

// output/<folder name>/<sanitised name>; its parent is created when `create_parent`.
ReaderResult<std::filesystem::path> raw_export_folder(const vantor::app::Settings& settings,
                                                      std::string_view name, std::string_view folder_name,
                                                      bool create_parent);

// Copies every member of `entry`, in order, as read, into output/raw_files/<sanitised name>/;
// the first failure ends the copy.
ReaderResult<void> export_raw_file(const vantor::app::Settings& settings, const ResourceEntry& entry);

}  // namespace duskreaver
