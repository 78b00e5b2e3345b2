#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include "support/files.h"
#include "support/link_fault.h"
#include "support/test_app.h"
#include "util/write_atomic.h"

namespace vorn::platform::secret_store {
namespace {

namespace fs = std::filesystem;

class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("VORN_SECRET_BACKEND", "file", 1); }
  testing::TempDir dir;
};

TEST_F(SecretStoreTest, RoundTripsThroughTheKeyFile) {
  const std::string secrets[] = {"hunter2", "密码 with spaces", std::string(128, 'x')};
  for (const auto& secret : secrets) {
    auto stored = protect(dir.path(), secret);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(is_protected(*stored));
    EXPECT_TRUE(stored->starts_with("vorn-protected:file:"));
    EXPECT_EQ(stored->find(secret), std::string::npos);
    EXPECT_EQ(unprotect(dir.path(), *stored).value(), secret);
  }
  EXPECT_EQ(testing::file_mode(dir.path() / kKeyFileName), 0600u);
  EXPECT_EQ(fs::file_size(dir.path() / kKeyFileName), 32u);
  // A fresh nonce every time.
  EXPECT_NE(protect(dir.path(), "same").value(), protect(dir.path(), "same").value());
}

// A full disk cuts the new key's write short and refuses the rest; the failure
// quotes the write that failed, never an errno that no failing call set, and
// leaves no key behind.
TEST_F(SecretStoreTest, AKeyWrittenShortFailsWithTheWritesText) {
  Result<std::string> stored;
  {
    testing::FileSizeLimit limit(10);
    stored = protect(dir.path(), "hunter2");
  }
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error(), "cannot protect lobbyPassword: File too large (os error 27)");
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(protect(dir.path(), "hunter2").has_value());  // the next try makes the key
}

// A writer killed while it made the key leaves a temporary holding a key: the
// key's own temporaries (and the mkstemp names of earlier versions) go at the
// next use of the key once they are an hour old, whether the key was made then
// or stood there already; a fresh one (another process making its key) stays.
TEST_F(SecretStoreTest, StrayKeyTemporariesGo) {
  const auto stale = std::chrono::seconds(util::kStaleTemporaryAge) + std::chrono::seconds(60);
  const testing::AgedFile files[] = {
      {"the writer's, old", ".secret.key.Ab3Cd4.tmp", stale, false},
      {"an earlier version's, old", ".secret.key.Qw7Er8", stale, false},
      {"the writer's, fresh", ".secret.key.Zz9Yy8.tmp", std::chrono::seconds(600), true},
      {"another program's", ".secret.key.old.tmp", stale, true},
      {"another program's, without .tmp", ".secret.key.bak", stale, true},
  };
  for (const bool key_there : {false, true}) {
    testing::TempDir data;
    // A key an earlier start made (this process's first use of it sweeps).
    if (key_there) {
      testing::write_text(data.path() / kKeyFileName, std::string(32, 'K'));
      ::chmod((data.path() / kKeyFileName).c_str(), 0600);
    }
    ASSERT_TRUE(testing::plant_aged(data.path(), files));
    ASSERT_TRUE(protect(data.path(), "hunter2").has_value());
    EXPECT_EQ(testing::swept_wrongly(data.path(), files), "")
        << (key_there ? "key there" : "new key");
    EXPECT_EQ(fs::file_size(data.path() / kKeyFileName), 32u);
  }
}

// On a data folder without hard links (FAT, VirtualBox shared folders, CIFS
// without unix extensions) the key file is made all the same, for the user alone,
// and the next use reads the same key.
TEST_F(SecretStoreTest, TheKeyFileWithoutHardLinks) {
  struct Case {
    const char* name;
    int noreplace_err;
  };
  const Case cases[] = {{"renamed into place", 0}, {"created in place", EINVAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir data;
    testing::NoHardLinks fault(EPERM, c.noreplace_err);
    auto stored = protect(data.path(), "hunter2");
    ASSERT_TRUE(stored.has_value()) << stored.error();
    EXPECT_TRUE(stored->starts_with("vorn-protected:file:"));
    EXPECT_EQ(fault.links_refused(), 1);
    EXPECT_EQ(testing::file_mode(data.path() / kKeyFileName), 0600u);
    EXPECT_EQ(fs::file_size(data.path() / kKeyFileName), 32u);
    EXPECT_EQ(unprotect(data.path(), *stored).value(), "hunter2");
    EXPECT_EQ(unprotect(data.path(), protect(data.path(), "again").value()).value(), "again");
  }
}

TEST_F(SecretStoreTest, PlainAndEmptyValues) {
  EXPECT_EQ(protect(dir.path(), "").value(), "");
  EXPECT_FALSE(fs::exists(dir.path() / kKeyFileName));
  EXPECT_FALSE(is_protected("legacy password"));
  EXPECT_EQ(unprotect(dir.path(), "legacy password").value(), "legacy password");
}

TEST_F(SecretStoreTest, ValuesThatCannotBeUnprotected) {
  auto stored = protect(dir.path(), "secret").value();
  std::string flipped = stored;
  auto& middle = flipped[flipped.size() / 2 + 5];  // inside the ciphertext, not the padding
  middle = middle == 'A' ? 'B' : 'A';
  testing::TempDir other;
  struct Case {
    const char* name;
    fs::path folder;
    std::string stored;
  };
  const Case cases[] = {
      {"altered", dir.path(), flipped},
      {"another user's key", other.path(), stored},
      {"not Base64", dir.path(), "vorn-protected:file:***"},
      {"unknown backend", dir.path(), "vorn-protected:elsewhere:QUJD"},
      {"no backend", dir.path(), "vorn-protected:"},
  };
  for (const auto& c : cases) EXPECT_FALSE(unprotect(c.folder, c.stored).has_value()) << c.name;
  // Reading never creates a key.
  EXPECT_FALSE(fs::exists(other.path() / kKeyFileName));
}

TEST_F(SecretStoreTest, WithoutASessionBusTheKeyFileIsUsed) {
  ::unsetenv("VORN_SECRET_BACKEND");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
  EXPECT_TRUE(protect(dir.path(), "hunter2").value().starts_with("vorn-protected:file:"));
  // Asking for the keyring where there is none fails instead of storing the
  // password unprotected.
  ::setenv("VORN_SECRET_BACKEND", "keyring", 1);
  auto forced = protect(dir.path(), "hunter2");
  ASSERT_FALSE(forced.has_value());
  EXPECT_EQ(forced.error(), "cannot protect lobbyPassword: no Secret Service on the session bus");
  EXPECT_FALSE(unprotect(dir.path(), "vorn-protected:keyring:QUJD").has_value());
}

}  // namespace
}  // namespace vorn::platform::secret_store
