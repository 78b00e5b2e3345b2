#include "shell/single_instance.h"

#include <fmt/format.h>
#include <gio/gio.h>

#include <system_error>
#include <utility>

#include "platform/folders.h"
#include "platform/instance_lock.h"
#include "util/siphash.h"

namespace vorn::shell {

struct SingleInstance::Impl {
  GApplication* application = nullptr;
  std::function<void()> action;
  platform::InstanceLock lock;

  static void on_activate(GApplication*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    if (impl->action) impl->action();
  }
};

SingleInstance::SingleInstance() : impl_(std::make_unique<Impl>()) {}

SingleInstance::~SingleInstance() {
  if (impl_->application) g_object_unref(impl_->application);
}

std::string SingleInstance::application_id(const std::filesystem::path& data_dir) {
  // The folder may not exist yet at the first start: the canonical form of
  // the part that exists, the rest as given.
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(data_dir, ec);
  if (ec) canonical = data_dir.lexically_normal();
  return fmt::format("{}.d{:016x}", platform::kAppIdentifier, util::siphash13(canonical.native()));
}

void SingleInstance::on_activate(std::function<void()> action) {
  impl_->action = std::move(action);
}

SingleInstance::Outcome SingleInstance::claim(const std::filesystem::path& data_dir) {
  const std::string id = application_id(data_dir);
  // GIO's application, not GTK's: GtkApplication's start-up also asks the
  // bus for a session manager and for the desktop portal, synchronously, and
  // has the bus start the portal where it can; this program uses neither.
  impl_->application = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(impl_->application, "activate", G_CALLBACK(Impl::on_activate), impl_.get());
  GApplication* app = impl_->application;
  GError* error = nullptr;
  // Fails without a session bus (or when the bus does not answer): the lock
  // below then decides alone.
  if (g_application_register(app, nullptr, &error) && g_application_get_is_remote(app)) {
    g_application_activate(app);
    if (GDBusConnection* bus = g_application_get_dbus_connection(app))
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return Outcome::HandedOver;
  }
  g_clear_error(&error);

  auto taken = platform::InstanceLock::take(data_dir);
  if (!taken) {
    text_ = "the data folder " + data_dir.string() + " cannot be locked: " + taken.error();
    return Outcome::Error;
  }
  if (taken->held_elsewhere) {
    text_ = "VORN already runs with the data folder " + data_dir.string() +
            ", and this start cannot reach that copy (it runs in another session or without a "
            "session bus), so it ends here.";
    return Outcome::Refused;
  }
  if (!taken->unlockable.empty())
    warning_ = "the data folder " + data_dir.string() + " cannot be locked (" + taken->unlockable +
               "): only the session bus keeps a second copy off it";
  impl_->lock = std::move(taken->lock);
  return Outcome::Running;
}

}  // namespace vorn::shell
