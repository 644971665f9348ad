/*
 * Writes an image to a byte writer by passing it to the saver for the requested file type; a type
 * without a saver yields an unsupported-file-type error.
 */
#include "vantor/texture/image.h"
#include "vantor/texture/image_file_type_dds.h"
#include "vantor/texture/image_file_type_png.h"
#include "vantor/texture/image_file_type_tga.h"
#include "vantor/texture/image_file_type_tiff.h"

namespace vantor::texture {

TextureResult<void> Image::save(ByteWriter& writer, ImageFileType file_type) const {
  switch (file_type) {
    case ImageFileType::Dds: return save_dds(*this, writer);
    case ImageFileType::Png: return save_png(*this, writer);
    case ImageFileType::Tiff: return save_tiff(*this, writer);
    case ImageFileType::Tga: return save_tga(*this, writer);
    // Pvr has no saver and falls through to the error below.
    case ImageFileType::Pvr: break;
  }
  TextureError e = TextureError::unsupported_file_type();
  e.file_type = file_type;
  return fail(std::move(e));
}

}  // namespace vantor::texture
