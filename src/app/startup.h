#pragma once
// The set-up hook: run once on the UI thread after the window "main" exists and
// before any event is handled. It prepares the data folder, creates and
// registers the shared states in their fixed order, creates the overlay
// window, starts the background tasks and builds the tray. A failure ends
// start-up with its text.
#include <expected>
#include <string>

#include "host/app.h"
#include "util/result.h"

namespace vorn::app {

// `folders` is the outcome of resolving the program's folders (the App was
// built with them when they resolved).
Result<void> setup(host::App& app, const Result<host::AppPaths>& folders);

// At quit, before the process ends without destructors: closes the career
// database, so that its file alone holds its data.
void close_stores(host::App& app);

}  // namespace vorn::app
