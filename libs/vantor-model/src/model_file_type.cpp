/*
 * Maps each model file type to its file extension and hands save_model to the writer for that
 * type. Both switches name every listed type; the trailing returns cover a value outside the
 * enumerators, giving an empty extension or an InvalidArgument failure carrying the numeric type.
 */
#include "vantor/model/model_file_type.h"

#include "vantor/model/model_file_type_cast.h"
#include "vantor/model/model_file_type_fbx.h"
#include "vantor/model/model_file_type_maya.h"
#include "vantor/model/model_file_type_obj.h"
#include "vantor/model/model_file_type_smd.h"
#include "vantor/model/model_file_type_xmodel.h"
#include "vantor/model/model_file_type_xna.h"

namespace vantor::model {

std::string_view model_file_extension(ModelFileType type) noexcept {
  switch (type) {
    case ModelFileType::Obj: return "obj";
    case ModelFileType::Smd: return "smd";
    // The only two-part extension; like the others it has no leading dot.
    case ModelFileType::XnaLara: return "mesh.ascii";
    case ModelFileType::XModelExport: return "xmodel_export";
    case ModelFileType::Cast: return "cast";
    case ModelFileType::Maya: return "ma";
    case ModelFileType::Fbx: return "fbx";
  }
  return {};
}

Result<void> save_model(const Model& model, std::filesystem::path base, ModelFileType type) {
  switch (type) {
    case ModelFileType::Obj: return save_model_obj(base, model);
    case ModelFileType::Smd: return save_model_smd(base, model);
    case ModelFileType::XnaLara: return save_model_xna(base, model);
    case ModelFileType::XModelExport: return save_model_xmodel(base, model);
    // The Cast and Fbx writers take the path by value, so base is moved into them.
    case ModelFileType::Cast: return save_model_cast(std::move(base), model);
    case ModelFileType::Maya: return save_model_maya(base, model);
    case ModelFileType::Fbx: return save_model_fbx(std::move(base), model);
  }
  return fail(ErrorKind::InvalidArgument, static_cast<std::uint64_t>(type), "model file type");
}

}  // namespace vantor::model
