#pragma once
// The in-game ARAM Mayhem overlay: the window "mayhem-overlay" over the game,
// placed at the top right of the game's monitor, and the two loops that show
// the player's recommended augments while the grave-accent key is held.
//
// Threads: create_window runs on the UI thread during set-up. show_payload and
// hide are called from the loops and recommendation tasks; each posts one
// closure to the UI thread, where it is carried out in posting order. A show
// carries a re-check that runs there first, so a show decided before a hide
// and posted after it is dropped instead of leaving the overlay up.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/app.h"
#include "modes/aram/mayhem/overlay/payload.h"
#include "platform/game_windows.h"
#include "platform/key_state.h"
#include "util/result.h"

namespace vorn::modes::aram::mayhem::overlay {

inline constexpr std::string_view kOverlayLabel = "mayhem-overlay";
inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kOverlayDataEvent = "mayhem://overlay-data";

// The window system as the overlay sees it. Set-up registers the X11 one
// unless a test registered its own first.
struct OverlayPlatform {
  // The top-level windows, read on the UI thread by the placement.
  std::shared_ptr<platform::TopLevelWindows> windows;
  // Opens the key state of one hotkey loop (each loop has its own connection).
  std::function<std::unique_ptr<platform::KeyState>()> open_key_state;
};
std::shared_ptr<OverlayPlatform> x11_platform();
// The registered platform; registers x11_platform() when there is none.
std::shared_ptr<OverlayPlatform> platform_of(const host::App& app);

// The overlay window's attributes: 680 x 390, hidden, undecorated,
// transparent, always on top, never focused, no taskbar entry, click-through.
host::WindowSpec window_spec();

// Creates the hidden overlay window and places it; succeeds at once when it
// exists. UI thread only.
Result<void> create_window(const host::App& app);

// Moves the overlay to the top right of the game's monitor (else the main
// window's, else its own). UI thread only.
void position_window(const host::App& app);

// Posts to the UI thread: when `still_wanted` (run there) holds and the
// overlay exists, places it, emits the payload to the pages and shows it.
void show_payload(const host::App& app, MayhemOverlayPayload payload,
                  std::function<bool(const MayhemOverlayPayload&)> still_wanted = {});

// Posts a hide of the overlay; nothing when it does not exist.
void hide(const host::App& app);

// Starts the context and hotkey loops on the runtime (once, after create_window).
void spawn_tasks(host::App& app);

}  // namespace vorn::modes::aram::mayhem::overlay
