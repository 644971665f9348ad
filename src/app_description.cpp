/*
 * Builds the application state the framework starts from: the program's texts and links, default
 * settings, a new GameAssetManager, a placeholder controller, the four table columns and the
 * single index file filter.
 */
#include "app_description.h"

#include "duskreaver.h"

namespace duskreaver {

vantor::app::AppState describe_application() {
  using vantor::app::Column;
  vantor::app::AppState state;
  state.name = APP_NAME;
  state.maker = APP_MAKER;
  state.version = APP_VERSION;
  state.description = APP_DESCRIPTION;
  state.copyright = APP_COPYRIGHT;
  state.website = APP_WEBSITE;
  state.donate_link = APP_DONATE_LINK;
  state.settings = vantor::app::Settings{};
  state.asset_manager = std::make_shared<GameAssetManager>();
  state.controller = vantor::app::placeholder_controller();
  state.columns = {
      Column{"Name", std::nullopt, 350.0f, vantor::app::SORT_STATE_NONE},
      Column{"Type", std::nullopt, 115.0f, vantor::app::SORT_STATE_NONE},
      Column{"Status", std::nullopt, 150.0f, vantor::app::SORT_STATE_NONE},
      Column{"Info", vantor::ui::Color{0.75f, 0.75f, 0.75f, 1.0f}, 250.0f, vantor::app::SORT_STATE_NONE},
  };
  // std::string_view does not convert to std::string implicitly, so the filter's name and
  // extension are copied explicitly.
  state.file_filters = {vantor::app::FileFilter{std::string(INDEX_FILTER_NAME), {std::string(INDEX_EXTENSION)}}};
  return state;
}

}  // namespace duskreaver
