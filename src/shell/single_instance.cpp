#include "shell/single_instance.h"

#include <fmt/format.h>
#include <gio/gio.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "logging/log.h"
#include "platform/folders.h"
#include "platform/instance_lock.h"
#include "util/private_dirs.h"
#include "util/siphash.h"
#include "util/write_probe.h"

namespace vorn::shell {
namespace {

// The bus daemon's own answers are this start's own bus, waited for as long as
// the registration waits for it (D-Bus's default time-out, as GIO's request
// for the name): a loaded login's bus answers late, and a copy told "no other
// owner" too early would take the name from under a running one.
constexpr int kBusCallTimeoutMs = -1;

// D-Bus's own default time-out for a call: a session bus that has not
// finished the connection's handshake within it is taken as none at all.
constexpr std::chrono::seconds kBusConnectWait{25};

// An address that fails at once: once the session bus is taken as none, the
// rest of this process (the tray, the keyring, the accessibility libraries)
// and the programs it starts do not wait on it again each.
constexpr const char* kNoBusAddress = "unix:path=/dev/null/no-session-bus";

// A cancellable that cancels itself once `limit` has passed. GIO's synchronous
// calls run a main context of their own, so the timer is a thread.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), timer_([this, limit](std::stop_token stop) {
          std::mutex m;
          std::condition_variable_any cv;
          std::unique_lock lock(m);
          cv.wait_for(lock, stop, limit, [] { return false; });
          if (!stop.stop_requested()) g_cancellable_cancel(cancellable_);
        }) {}
  ~Deadline() {
    timer_.request_stop();
    timer_.join();
    g_object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::jthread timer_;
};

// A call to the bus daemon itself; nullptr when it fails (no owner, no answer).
GVariant* ask_bus(GDBusConnection* bus, const char* method, const std::string& name,
                  const char* reply_type) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method,
                                     g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE(reply_type),
                                     G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, nullptr);
}

struct Owner {
  std::optional<std::uint32_t> pid;  // where the bus tells it
};

// The owner of the bus name `name` when another connection than `bus` owns it.
// (A name the bus granted after the deadline is this process's own: then no
// other copy owns it.)
std::optional<Owner> other_owner(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = ask_bus(bus, "GetNameOwner", name, "(s)");
  if (!reply) return std::nullopt;
  const char* unique = nullptr;
  g_variant_get(reply, "(&s)", &unique);
  const char* own = g_dbus_connection_get_unique_name(bus);
  const bool ours = own && std::string_view(unique) == own;
  g_variant_unref(reply);
  if (ours) return std::nullopt;
  Owner owner;
  if (GVariant* pid = ask_bus(bus, "GetConnectionUnixProcessID", name, "(u)")) {
    std::uint32_t value = 0;
    g_variant_get(pid, "(u)", &value);
    g_variant_unref(pid);
    owner.pid = value;
  }
  return owner;
}

std::string unanswered_text(const std::filesystem::path& data_dir,
                            std::optional<std::uint32_t> pid) {
  const auto seconds = std::chrono::duration<double>(SingleInstance::kAnswerWait).count();
  if (!pid)
    return fmt::format(
        "VORN already runs with the data folder {}, but that copy did not answer within {} s, "
        "so this start ends here: wait until it answers, let it go on if it is stopped, or end "
        "it, then start again.",
        data_dir.string(), seconds);
  return fmt::format(
      "VORN already runs with the data folder {} as process {}, but that copy did not answer "
      "within {} s, so this start ends here: wait until it answers, let it go on if it is "
      "stopped (kill -CONT {}), or end it (kill {}), then start again.",
      data_dir.string(), *pid, seconds, *pid, *pid);
}

// A copy that holds the folder's link lock, on this machine or another.
std::string held_by_text(const std::filesystem::path& data_dir, const platform::CopyName& owner) {
  const auto self = platform::this_copy();
  const auto link = (data_dir / platform::kInstanceLinkName).string();
  const auto place = self ? platform::place_of(owner, *self) : platform::Place::other_machine;
  if (place == platform::Place::this_namespace)
    return fmt::format(
        "VORN already runs with the data folder {} on this computer ({}) as process {}, and this "
        "start cannot reach that copy (it runs in another session or without a session bus), so "
        "it ends here.",
        data_dir.string(), owner.host, owner.pid);
  if (place == platform::Place::other_namespace)
    return fmt::format(
        "VORN already runs with the data folder {} on this computer ({}) as process {} of another "
        "process namespace (a container or a sandbox), which this start cannot see, so it ends "
        "here; if VORN no longer runs there, remove {} and start again.",
        data_dir.string(), owner.host, owner.pid, link);
  const std::string computer =
      self && self->host == owner.host
          ? fmt::format("another computer that is also named {}", owner.host)
          : fmt::format("the computer {}", owner.host);
  return fmt::format(
      "VORN already runs with the data folder {} on {} (as process {} there), so this start ends "
      "here; if VORN no longer runs on {}, remove {} and start again.",
      data_dir.string(), computer, owner.pid, owner.host, link);
}

}  // namespace

struct SingleInstance::Impl {
  GApplication* application = nullptr;
  GDBusConnection* bus = nullptr;
  std::function<void()> action;
  platform::InstanceLock lock;
  bool owns_name = false;
  std::string name;

  static void on_activate(GApplication*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    if (impl->action) impl->action();
  }
};

SingleInstance::SingleInstance() : impl_(std::make_unique<Impl>()) {}

SingleInstance::~SingleInstance() {
  if (impl_->application) g_object_unref(impl_->application);
  if (impl_->bus) g_object_unref(impl_->bus);
}

GDBusConnection* SingleInstance::bus() const {
  return impl_->bus;
}

void SingleInstance::release() {
  impl_->lock.release();
}

void SingleInstance::withdraw() {
  if (impl_->bus && impl_->owns_name) {
    GVariant* reply = g_dbus_connection_call_sync(
        impl_->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReleaseName", g_variant_new("(s)", impl_->name.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(kAnswerWait.count()), nullptr, nullptr);
    if (reply)
      g_variant_unref(reply);
    else
      VORN_LOG_WARN("VORN", "the bus name {} could not be given up", impl_->name);
    impl_->owns_name = false;
  }
  impl_->lock.release();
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
  bool registered = false;
  std::optional<Owner> silent;  // a copy that owns the name and did not answer
  // The connection first, with D-Bus's own bound: this is this start's own
  // bus, slow on a loaded login; one that takes the connection and never
  // answers would hold the start for ever. GIO's shared connection, which the
  // registration uses too.
  bool bus_stalled = false;
  {
    Deadline deadline(kBusConnectWait);
    impl_->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.cancellable(), nullptr);
    bus_stalled = !impl_->bus && g_cancellable_is_cancelled(deadline.cancellable());
  }
  if (bus_stalled) {
    // Past the bound this is a start without a bus: the lock decides. The
    // deadline's thread has ended and no thread of the program's own runs yet, so the
    // environment can change.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", kNoBusAddress, TRUE);
    VORN_LOG_WARN("VORN",
                  "the session bus did not answer within {} s: this start goes on without it "
                  "(the data folder's lock alone keeps a second copy off it, and no later start "
                  "can hand over to this one)",
                  kBusConnectWait.count());
  }
  if (GDBusConnection* bus = impl_->bus) {
    {
      // Where a copy owns the name, registering asks it for its actions and
      // waits for the answer; the deadline ends that wait. It can also end
      // this start's own request for the name on a bus that stalls: the bus
      // then tells whether another copy owns the name.
      Deadline deadline(kAnswerWait);
      registered = g_application_register(app, deadline.cancellable(), &error);
    }
    if (!registered && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_clear_error(&error);
      silent = other_owner(bus, id);
      // No other owner (or the name granted to this process after the
      // deadline): only the bus was slow. Registering again asks no other
      // copy, so it waits for the bus alone.
      if (!silent) registered = g_application_register(app, nullptr, &error);
    }
  }
  g_clear_error(&error);
  if (registered && g_application_get_is_remote(app)) {
    g_application_activate(app);
    if (GDBusConnection* bus = g_application_get_dbus_connection(app))
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    text_ = "VORN already runs with the data folder " + data_dir.string() +
            " and was brought to the front; it keeps the settings it started with (the "
            "environment of this start, VORN_* variables included, does not reach it).";
    return Outcome::HandedOver;
  }
  if (silent) {
    text_ = unanswered_text(data_dir, silent->pid);
    refusal_ = Refusal{Refusal::Kind::Unanswered, data_dir, silent->pid, {}};
    return Outcome::Refused;
  }
  // Without a session bus registering runs as a copy of its own: the lock
  // then decides alone.
  const bool owns_name = registered && impl_->bus;
  impl_->owns_name = owns_name;
  impl_->name = id;
  // Made here, so that a folder that cannot be made names the part of its
  // path in the way (the lock would say only that it cannot be locked).
  if (auto made = util::make_private_dirs(data_dir); !made) {
    folder_failure_ = made.error();
    text_ = "the data folder " + data_dir.string() +
            " cannot be made: " + util::dir_failure_cause(made.error());
    return Outcome::Error;
  }
  auto taken = platform::InstanceLock::take(data_dir);
  if (!taken) {
    if (auto written = util::try_write_in(data_dir); !written) {
      unwritable_ = written.error();
      text_ = "the data folder " + data_dir.string() +
              " cannot be written: " + util::os_error_text(written.error());
    } else {
      text_ = "the data folder " + data_dir.string() + " cannot be locked: " + taken.error();
    }
    return Outcome::Error;
  }
  if (taken->held_elsewhere) {
    text_ = taken->held_by ? held_by_text(data_dir, *taken->held_by)
                           : "VORN already runs with the data folder " + data_dir.string() +
                                 ", and this start cannot reach that copy (it runs in another "
                                 "session or without a session bus), so it ends here.";
    refusal_ = Refusal{Refusal::Kind::Unreachable, data_dir, {}, {}};
    if (taken->held_by) {
      const auto self = platform::this_copy();
      const bool here = self && self->host == taken->held_by->host;
      refusal_ = Refusal{here ? Refusal::Kind::Unreachable : Refusal::Kind::OtherHost, data_dir,
                         taken->held_by->pid, taken->held_by->host};
    }
    return Outcome::Refused;
  }
  if (!taken->lock.held() && !owns_name) {
    text_ = "The data folder " + data_dir.string() + " can be locked neither with flock (" +
            taken->unlockable + ") nor with a link (" + taken->link_refused +
            "), and without its name on a session bus this start cannot tell whether another "
            "copy of VORN runs on it, so it ends here rather than run beside one.";
    refusal_ = Refusal{Refusal::Kind::Unlockable, data_dir, {}, {}};
    return Outcome::Refused;
  }
  // Logged at once: the logger keeps the record until the log opens.
  const std::string link = (data_dir / platform::kInstanceLinkName).string();
  if (!taken->link_refused.empty() && !taken->unlockable.empty())
    VORN_LOG_WARN("VORN", "{}",
                  "the data folder " + data_dir.string() + " cannot be locked (" +
                      taken->unlockable + "; the link " + platform::kInstanceLinkName + ": " +
                      taken->link_refused + "): only the session bus keeps a second copy off it");
  else if (!taken->link_refused.empty())
    VORN_LOG_WARN("VORN", "{}",
                  "the data folder " + data_dir.string() + " lies on a network file system (" +
                      taken->network.value_or("") + ") that makes no links (" +
                      taken->link_refused +
                      "): its flock alone holds it, which may not keep off a copy on another "
                      "computer");
  else if (!taken->unlockable.empty())
    VORN_LOG_WARN("VORN", "{}",
                  "the data folder " + data_dir.string() + " cannot be locked with flock (" +
                      taken->unlockable + "): the link " + link + " holds it in its place");
  else if (taken->network)
    VORN_LOG_INFO("VORN", "{}",
                  "the data folder " + data_dir.string() + " lies on a network file system (" +
                      *taken->network + "): the link " + link +
                      " holds it beside its flock, which may hold on this computer only");
  if (taken->judged_by_host_name)
    VORN_LOG_WARN("VORN", "{}",
                  "this system has no machine id (/etc/machine-id, /var/lib/dbus/machine-id): the "
                  "link " +
                      link +
                      " is judged by host name and boot id, which another computer may share");
  impl_->lock = std::move(taken->lock);
  return Outcome::Running;
}

}  // namespace vorn::shell
