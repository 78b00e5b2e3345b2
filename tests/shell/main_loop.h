#pragma once
// The shell tests' wait on GTK's main loop.
#include <glib.h>

#include <chrono>

namespace vorn::shell {

// Runs the main loop until `done`, for at most a minute (a loaded machine
// starts a web process slowly); a tick wakes the loop to look again.
template <typename F>
bool spin_until(F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool met = false;
  while (!(met = done()) && std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return met;
}

}  // namespace vorn::shell
