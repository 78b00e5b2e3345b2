#include "app/startup.h"

#include <filesystem>
#include <system_error>

#include "app/app_info.h"
#include "app/tray_events.h"
#include "app/web_config.h"
#include "asset_cache.h"
#include "logging/log.h"

namespace vorn::app {

std::expected<void, std::string> setup(App& app,
                                       const std::expected<AppPaths, std::string>& folders) {
  // 1, 2: the application-data folder.
  if (!folders) return std::unexpected(folders.error());
  std::error_code ec;
  std::filesystem::create_directories(app.data_dir(), ec);
  if (ec) return std::unexpected(ec.message());

  // 3 to 6: settings, career database, logger (their modules add their lines here).

  // 7
  VORN_LOG_INFO("VORN", "VORN starting v{}", kVersion);

  // 8 to 13: the shared states, created and registered in their fixed order.
  auto assets = asset_cache::AssetCache::create(asset_cache::Settings::from_env());
  if (!assets) return std::unexpected(assets.error());
  app.states().manage(*assets);

  // 14: the overlay window, hidden until its loops show it.
  if (!app.shell().has_window(kOverlayLabel)) {
    if (auto r = app.shell().create_window(overlay_window_spec()); !r)
      return std::unexpected(r.error());
  }

  // 15: the background tasks, each spawned and not awaited.

  // 16: a tray failure only costs the tray.
  if (auto r = build_tray(app); !r) VORN_LOG_WARN("VORN", "tray setup failed: {}", r.error());
  return {};
}

}  // namespace vorn::app
