#include "app/startup.h"

#include "app/setup.h"
#include "app/tray_events.h"
#include "app/web_config.h"
#include "lcu/career_store.h"
#include "logging/log.h"
#include "modes/aram/mayhem/overlay.h"
#include "util/result.h"

namespace vorn::app {

Result<void> setup(host::App& app, const Result<host::AppPaths>& folders) {
  VORN_TRY_VOID(folders);

  SetupOptions options;
  // Between the registration of the states and the first background task.
  options.create_windows = [](host::App& a) {
    return modes::aram::mayhem::overlay::create_window(a);
  };
  if (auto r = setup_core(app, options); !r) return r;

  // A tray failure only costs the tray.
  if (auto r = build_tray(app); !r) VORN_LOG_WARN("VORN", "tray setup failed: {}", r.error());
  return {};
}

void close_stores(host::App& app) {
  // A running operation gets this long to end; past it the log stays beside
  // the file and the next open recovers it.
  constexpr std::chrono::seconds kWait{2};
  if (auto career = app.states().try_get<lcu::career_store::CareerStore>()) career->close(kWait);
}

}  // namespace vorn::app
