#include "shell/refusal_text.h"

#include <fmt/format.h>

#include <chrono>

#include "platform/instance_lock.h"

namespace vorn::shell {
namespace {

using Kind = SingleInstance::Refusal::Kind;

std::string link_of(const SingleInstance::Refusal& refusal) {
  return (refusal.data_dir / platform::kInstanceLinkName).string();
}

}  // namespace

std::string refusal_line(const SingleInstance::Refusal& refusal, const std::string& english,
                         DialogLanguage language) {
  if (language != DialogLanguage::Chinese) return english;
  const std::string dir = refusal.data_dir.string();
  switch (refusal.kind) {
    case Kind::Unanswered: {
      const auto seconds = std::chrono::duration<double>(SingleInstance::kAnswerWait).count();
      if (!refusal.pid)
        return fmt::format(
            "沃恩助手已在使用数据文件夹 {} 运行，但该副本在 {} "
            "秒内没有应答，本次启动到此结束：请等它"
            "应答；若它被暂停，请让它继续运行，或者结束它，然后重新启动。",
            dir, seconds);
      return fmt::format(
          "沃恩助手已在使用数据文件夹 {} 运行（进程 {}），但该副本在 {} 秒内没有应答，本次启动到此"
          "结束：请等它应答；若它被暂停，请让它继续运行（kill -CONT {}），或者结束它（kill {}），"
          "然后重新启动。",
          dir, *refusal.pid, seconds, *refusal.pid, *refusal.pid);
    }
    case Kind::Unreachable:
      if (refusal.pid)
        return fmt::format(
            "沃恩助手已在这台电脑（{}）上使用数据文件夹 {} 运行（进程 {}），本次启动无法与它联系"
            "（它在另一个会话中运行，或者没有会话总线），因此到此结束。",
            refusal.host, dir, *refusal.pid);
      return fmt::format(
          "沃恩助手已在使用数据文件夹 {} 运行，本次启动无法与它联系（它在另一个会话中运行，或者没有"
          "会话总线），因此到此结束。",
          dir);
    case Kind::OtherHost:
      return fmt::format(
          "沃恩助手已在电脑 {} 上使用数据文件夹 {} 运行（那里的进程 {}），本次启动到此结束；若 {} "
          "上已不再运行沃恩助手，请删除 {} 后重新启动。",
          refusal.host, dir, refusal.pid.value_or(0), refusal.host, link_of(refusal));
    case Kind::Unlockable:
      return fmt::format(
          "数据文件夹 {} 既不能用 flock 加锁，也不能用链接加锁，而本次启动在会话总线上没有名称，"
          "无法判断是否有另一个沃恩助手正在使用它，因此到此结束，以免与之同时运行。",
          dir);
  }
  return english;
}

std::string refusal_notice(const SingleInstance::Refusal& refusal, DialogLanguage language) {
  const bool zh = language == DialogLanguage::Chinese;
  const std::string dir = refusal.data_dir.string();
  switch (refusal.kind) {
    case Kind::Unanswered:
      return zh ? fmt::format(
                      "沃恩助手已在使用数据文件夹 {} "
                      "运行，但该副本没有应答。请等它应答；若它被暂停，"
                      "请让它继续运行，或者关闭它，然后重新启动。",
                      dir)
                : fmt::format(
                      "VORN already runs with the data folder {}, but that copy does not answer. "
                      "Wait until it answers, let it go on if it is stopped, or stop it, then "
                      "start again.",
                      dir);
    case Kind::Unreachable:
      return zh ? fmt::format(
                      "沃恩助手已在另一个会话中（或者没有会话总线时）使用数据文件夹 {} "
                      "运行，本次启动"
                      "无法与它联系。请使用那个副本，或者先关闭它，再重新启动。",
                      dir)
                : fmt::format(
                      "VORN already runs with the data folder {} in another session (or without "
                      "a session bus), and this start cannot reach it. Use that copy, or stop it "
                      "first and start again.",
                      dir);
    case Kind::OtherHost:
      return zh ? fmt::format(
                      "沃恩助手已在电脑 {} 上使用数据文件夹 {} 运行。请先在那台电脑上关闭它；若它已"
                      "不再运行，请删除文件 {}，然后重新启动。",
                      refusal.host, dir, link_of(refusal))
                : fmt::format(
                      "VORN already runs with the data folder {} on the computer {}. Stop it "
                      "there first; if it no longer runs there, remove the file {} and start "
                      "again.",
                      dir, refusal.host, link_of(refusal));
    case Kind::Unlockable:
      return zh ? fmt::format(
                      "数据文件夹 {} 不能加锁，而本次启动在会话总线上没有名称，无法判断是否有另一个"
                      "沃恩助手正在使用它。请在有会话总线的会话中启动沃恩助手。",
                      dir)
                : fmt::format(
                      "The data folder {} takes no lock and this start has no name on a session "
                      "bus, so it cannot tell whether another copy of VORN uses the folder. "
                      "Start VORN from a session with a session bus.",
                      dir);
  }
  return {};
}

}  // namespace vorn::shell
