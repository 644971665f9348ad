#pragma once
// The answer to a preview request: what the preview panel shows for one asset.
//
// A preview load (run on the worker pool) builds one `AssetPreview` and sends it back to the
// window inside `Message::PreviewResult`; the preview component hands the image, material and
// model payloads to the offscreen renderer and shows raw bytes as text or hex. The payloads are
// owned by the answer and moved along; a copied message carries `NotSupported` instead (see
// message.h), so an answer is never duplicated.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vantor/model/model.h"
#include "vantor/texture/image.h"

namespace vantor::app {

struct AssetPreview {
  // The asset cannot be previewed (placeholder, unsupported, or an animation).
  struct NotSupported {};
  // Reading or decoding the asset failed.
  struct Failed {};
  // The stored bytes of the asset's first member file.
  struct Raw {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  struct Image {
    std::string name;
    texture::Image image;
  };
  // A model, scaled for the preview, with one optional texture per material (material order).
  struct Model {
    std::string name;
    model::Model model;
    std::vector<std::optional<texture::Image>> images;
  };
  // A material's images with the usage each one serves.
  struct Material {
    std::string name;
    std::vector<std::pair<model::TextureUsage, texture::Image>> images;
  };

  using Payload = std::variant<NotSupported, Failed, Raw, Image, Model, Material>;
  Payload payload;

  AssetPreview() = default;
  // From one of the variants above.
  template <class T>
    requires std::constructible_from<Payload, T&&>
  AssetPreview(T&& p) : payload(std::forward<T>(p)) {}
  // An answer moves; it is never duplicated (a copied message carries NotSupported instead).
  AssetPreview(AssetPreview&&) = default;
  AssetPreview& operator=(AssetPreview&&) = default;
  AssetPreview(const AssetPreview&) = delete;
  AssetPreview& operator=(const AssetPreview&) = delete;
};

}  // namespace vantor::app
