#include "shell/start_failure.h"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <string>

#include "app/app_info.h"
#include "logging/file_logger.h"
#include "platform/folders.h"
#include "util/system_error.h"

namespace vorn::shell {

DialogLanguage system_language() {
  const gchar* const* names = g_get_language_names();
  const std::string_view first = names && names[0] ? names[0] : "C";
  const bool chinese = first == "zh" || first.starts_with("zh_") || first.starts_with("zh-");
  return chinese ? DialogLanguage::Chinese : DialogLanguage::English;
}

StartFailureText start_failure_text(StartFailure kind, DialogLanguage language,
                                    const std::filesystem::path& data_dir,
                                    const std::filesystem::path& blocker) {
  const bool zh = language == DialogLanguage::Chinese;
  StartFailureText text;
  text.title = zh ? app::kProductTitle : app::kEnglishProductTitle;
  text.heading = zh ? "沃恩助手无法启动" : "VORN could not start";
  const std::string data = data_dir.string();
  const std::string logs = logging::log_dir(data_dir).string();
  switch (kind) {
    case StartFailure::Folders:
      text.advice =
          zh ? "沃恩助手把文件保存在 $XDG_DATA_HOME 和 $XDG_CACHE_HOME 中，未设置时保存在主目录"
               "（$HOME）中。请在设置了 HOME 的会话中重新启动沃恩助手。"
             : "VORN keeps its files under $XDG_DATA_HOME and $XDG_CACHE_HOME, or in your home "
               "folder ($HOME) where those are not set. Start VORN again from a session that "
               "sets HOME.";
      break;
    case StartFailure::Unmakable:
      text.advice =
          zh ? fmt::format(
                   "沃恩助手把文件保存在 {} "
                   "中，这个路径的每一部分都必须是本帐户可以写入的文件夹。请检查 "
                   "{}，然后重新启动沃恩助手。",
                   data, blocker.string())
             : fmt::format(
                   "VORN keeps its files in {}, and every part of that path must be a folder "
                   "this account can write in. Check {}, then start VORN again.",
                   data, blocker.string());
      break;
    case StartFailure::Setup:
      text.advice =
          zh ? fmt::format(
                   "请检查文件夹 {} 能否写入（所有者、权限、磁盘剩余空间），然后重新启动"
                   "沃恩助手。若有日志，{} 中有更多信息。",
                   data, logs)
             : fmt::format(
                   "Check that the folder {} can be written (its owner, its permissions, "
                   "free space on the disk), then start VORN again. Where there is a log, "
                   "{} tells more.",
                   data, logs);
      break;
    case StartFailure::Window:
      text.advice = zh ? "无法创建窗口。请在终端中启动沃恩助手，查看显示和图形库给出的信息，"
                         "然后重新启动。"
                       : "The window could not be made. Start VORN from a terminal to see what "
                         "the display and the graphics libraries say, then start it again.";
      break;
  }
  return text;
}

std::string system_error_text(int err, DialogLanguage language) {
  // The log's texts stay in the C locale's.
  return language == DialogLanguage::Chinese ? util::user_system_error_text(err)
                                             : util::system_error_text(err);
}

std::string unmakable_reason(const util::DirFailure& failure, DialogLanguage language) {
  const std::string dir = failure.dir.string();
  const std::string at = failure.at.string();
  if (language != DialogLanguage::Chinese)
    return "the data folder " + dir + " cannot be made: " + util::dir_failure_cause(failure);
  if (failure.err == ENOTDIR)
    return fmt::format("无法创建数据文件夹 {}：{} {}", dir, at,
                       failure.at_is_file ? "是一个文件，不是文件夹" : "不是文件夹");
  std::string text = fmt::format("无法创建数据文件夹 {}：无法在 {} 中创建文件夹：{}", dir, at,
                                 system_error_text(failure.err, language));
  if ((failure.err == EACCES || failure.err == EPERM) && failure.mode)
    text += fmt::format("（所有者 {}，权限 {:04o}）", failure.owner, *failure.mode);
  return text;
}

std::string unwritable_reason(const std::filesystem::path& dir, int err, DialogLanguage language) {
  return language == DialogLanguage::Chinese
             ? fmt::format("无法写入数据文件夹 {}：{}", dir.string(),
                           system_error_text(err, language))
             : fmt::format("the data folder {} cannot be written: {}", dir.string(),
                           system_error_text(err, language));
}

void show_start_failure(StartFailure kind, std::string_view reason,
                        const std::filesystem::path& data_dir,
                        const std::filesystem::path& blocker) {
  // The program's name for the desktop and a screen reader, as the shell
  // sets it once it runs (a failure before the shell exists sets it here).
  if (g_strcmp0(g_get_prgname(), app::kEnglishProductTitle) != 0) {
    g_set_prgname(app::kEnglishProductTitle);
    g_set_application_name(app::kEnglishProductTitle);
  }
  const StartFailureText text = start_failure_text(kind, system_language(), data_dir, blocker);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", text.heading.c_str());
  atk_object_set_name(gtk_widget_get_accessible(dialog), text.title.c_str());
  const std::string detail = std::string(reason) + "\n\n" + text.advice;
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text.title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // The dialog's unmap reaches the X server before the process ends.
  while (gtk_events_pending()) gtk_main_iteration();
}

std::string refused_start_summary(DialogLanguage language) {
  return language == DialogLanguage::Chinese ? "沃恩助手已在运行" : "VORN is already running";
}

namespace {

constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

// Whether the notification server reads the body as markup (its capability
// "body-markup"); no answer within the wait counts as plain text.
bool body_takes_markup(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kNotifications, kNotificationsPath, kNotifications, "GetCapabilities", nullptr,
      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kNotifyWaitMs, nullptr, nullptr);
  if (!reply) return false;
  bool markup = false;
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  const gchar* name = nullptr;
  while (g_variant_iter_loop(names, "&s", &name))
    if (std::string_view(name) == "body-markup") markup = true;
  g_variant_iter_free(names);
  g_variant_unref(reply);
  return markup;
}

}  // namespace

void notify_refused_start(GDBusConnection* bus, std::string_view text) {
  if (!bus) return;
  const DialogLanguage language = system_language();
  const std::string summary = refused_start_summary(language);
  std::string body(text);
  // A path may hold "&" or "<": a server that takes markup reads them as its own.
  if (body_takes_markup(bus)) {
    gchar* escaped = g_markup_escape_text(body.data(), static_cast<gssize>(body.size()));
    body = escaped;
    g_free(escaped);
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string(platform::kAppIdentifier));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  const char* app_name =
      language == DialogLanguage::Chinese ? app::kProductTitle : app::kEnglishProductTitle;
  const char* const no_actions[] = {nullptr};
  GVariant* args = g_variant_new("(susss^asa{sv}i)", app_name, 0u, platform::kAppIdentifier,
                                 summary.c_str(), body.c_str(), no_actions, &hints, -1);
  // A desktop without a notification server, or one that is slow, costs this
  // start at most the wait; the answer itself is not needed.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kNotifications, kNotificationsPath, kNotifications, "Notify", args,
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kNotifyWaitMs, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
}

}  // namespace vorn::shell
