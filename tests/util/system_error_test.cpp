// The system's error texts in English under a Chinese locale. The locale is
// made by localedef in the test's own folder (LOCPATH), so the machine's
// locales stay as they are: the POSIX definitions under the name
// zh_CN.UTF-8, which is all that glibc's messages are looked up by (and quick
// to make). Without localedef or glibc's Chinese messages the test has nothing
// to tell apart and is skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>

#include "support/env_guard.h"
#include "support/files.h"
#include "support/test_app.h"
#include "util/result.h"
#include "util/system_error.h"

extern char** environ;

namespace vorn::util {
namespace {

namespace fs = std::filesystem;

bool make_locale(const fs::path& folder) {
  const std::string out = (folder / "zh_CN.UTF-8").string();
  const char* argv[] = {"localedef", "-i", "POSIX", "-f", "UTF-8", out.c_str(), nullptr};
  // Its warnings about the POSIX source's missing categories go nowhere.
  posix_spawn_file_actions_t quiet;
  ::posix_spawn_file_actions_init(&quiet);
  ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  pid_t pid = 0;
  const int err =
      ::posix_spawnp(&pid, "localedef", &quiet, nullptr, const_cast<char**>(argv), environ);
  ::posix_spawn_file_actions_destroy(&quiet);
  if (err != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // localedef exits 1 for warnings about its sources; the locale is written all the same.
  return fs::exists(fs::path(out) / "LC_MESSAGES");
}

class ChineseLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!make_locale(dir.path())) GTEST_SKIP() << "localedef made no zh_CN.UTF-8";
    if (!std::setlocale(LC_ALL, "zh_CN.UTF-8")) GTEST_SKIP() << "zh_CN.UTF-8 does not load";
    if (std::string(std::strerror(ENOENT)) == "No such file or directory")
      GTEST_SKIP() << "no Chinese system messages installed";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  testing::TempDir dir;
  testing::EnvGuard locpath{"LOCPATH", dir.path().c_str()};
  testing::EnvGuard language{"LANGUAGE", nullptr};
};

TEST_F(ChineseLocale, SystemTextsStayEnglish) {
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {"an errno", system_error_text(ENOLCK), "No locks available"},
      {"an errno in a result", os_error_text(ENODEV), "No such device (os error 19)"},
      {"a system error code", system_error_text(std::error_code(EACCES, std::system_category())),
       "Permission denied"},
      {"a generic error code",
       system_error_text(std::make_error_code(std::errc::read_only_file_system)),
       "Read-only file system"},
      {"an unknown errno", system_error_text(100000), "Unknown error 100000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST_F(ChineseLocale, CaughtSystemErrorsKeepTheirShapeInEnglish) {
  const fs::path file = dir.path() / "a file";
  testing::write_text(file, "");
  try {
    fs::create_directories(file / "below");
    FAIL() << "a folder made below a file";
  } catch (const std::exception& e) {
    ASSERT_EQ(std::string(e.what()).find("Not a directory"), std::string::npos)
        << "the library's text is Chinese here: " << e.what();
    EXPECT_EQ(exception_text(e), "filesystem error: cannot create directories: Not a directory [" +
                                     (file / "below").string() + "]");
  }
  const std::system_error thread_failure(EAGAIN, std::system_category(), "cannot start");
  EXPECT_EQ(exception_text(thread_failure), "cannot start: Resource temporarily unavailable");
  EXPECT_EQ(exception_text(std::runtime_error("database is locked")), "database is locked");
}

TEST(SystemErrorText, OtherCategoriesKeepTheirOwnMessage) {
  const auto ec = std::make_error_code(std::future_errc::broken_promise);
  EXPECT_EQ(system_error_text(ec), ec.message());
}

}  // namespace
}  // namespace vorn::util
