#include "util/cached_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/test_app.h"
#include "util/write_atomic.h"

namespace vorn::util {
namespace {

struct Note {
  std::string text;
  bool stale = false;
};

// A cache of one Note per file; the test says whether the file's copy is fresh.
class CachedNote : public ::testing::Test {
 protected:
  testing::TempDir dir;
  SingleFlight<Note> flights;
  bool fresh = false;
  std::atomic<int> fetches{0};

  CachedFile<Note> file(std::filesystem::path path) {
    return {std::move(path),
            [](const std::filesystem::path& p) -> Result<Note> {
              std::string text = testing::read_text(p);
              if (text.empty()) return std::unexpected(std::string("no file"));
              return Note{text};
            },
            [this](const Note&) { return fresh; },
            [](const std::filesystem::path& p, const Note& n) { return write_atomic(p, n.text); }};
  }
  std::function<Result<Note>()> fetch(Result<Note> answer) {
    return [this, answer] {
      ++fetches;
      return answer;
    };
  }
  std::filesystem::path note_path() const { return dir.path() / "note.txt"; }
};

TEST_F(CachedNote, FreshServedStoredElseOneRefreshOrTheOldCopyStale) {
  struct Case {
    const char* name;
    const char* old_text;  // "" for no file
    bool fresh;
    Result<Note> fetched;
    Result<std::string> want;  // the answer's text, "+stale" when marked stale
    std::string file_after;
    int fetches;
  };
  const Result<Note> down = std::unexpected(std::string("site down"));
  const Case cases[] = {
      {"fresh file", "old", true, Note{"new"}, "old", "old", 0},
      {"old file refreshed", "old", false, Note{"new"}, "new", "new", 1},
      {"old file, fetch failed", "old", false, down, "old+stale", "old", 1},
      {"no file refreshed", "", false, Note{"new"}, "new", "new", 1},
      {"no file, fetch failed", "", false, down, std::unexpected(std::string("site down")), "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(note_path());
    if (*c.old_text) testing::write_text(note_path(), c.old_text);
    fresh = c.fresh;
    fetches = 0;
    auto got = load_cached<Note>(flights, file(note_path()), fetch(c.fetched));
    Result<std::string> text = std::unexpected(got ? "" : got.error());
    if (got) text = got->text + (got->stale ? "+stale" : "");
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(testing::read_text(note_path()), c.file_after);
    EXPECT_EQ(fetches.load(), c.fetches);
  }
}

TEST_F(CachedNote, AFailedWriteFailsTheCallOldCopyOrNot) {
  // A folder where the file should be: the rename over it fails.
  const auto blocked = dir.path() / "blocked";
  std::filesystem::create_directories(blocked / "inside");
  auto with_old = file(blocked);
  with_old.read = [](const std::filesystem::path&) -> Result<Note> { return Note{"old"}; };
  for (const auto& f : {file(blocked), with_old}) {
    auto got = load_cached<Note>(flights, f, fetch(Note{"new"}));
    ASSERT_FALSE(got);
    EXPECT_FALSE(got.error().empty());
  }
  EXPECT_FALSE(flights.busy(blocked.string()));
}

TEST_F(CachedNote, DuringARefreshAnOldCopyIsStaleAtOnceAndNoCopyWaits) {
  testing::write_text(note_path(), "old");
  std::promise<void> gate;
  auto opened = gate.get_future().share();
  auto leader = std::async(std::launch::async, [&] {
    return load_cached<Note>(flights, file(note_path()), [&]() -> Result<Note> {
      opened.wait();
      return Note{"new"};
    });
  });
  while (!flights.busy(note_path().string())) std::this_thread::yield();

  auto with_copy = load_cached<Note>(flights, file(note_path()), fetch(Note{"other"}));
  ASSERT_TRUE(with_copy);
  EXPECT_EQ(with_copy->text, "old");
  EXPECT_TRUE(with_copy->stale);

  auto no_copy_file = file(note_path());
  no_copy_file.read = [](const std::filesystem::path&) -> Result<Note> {
    return std::unexpected(std::string("unreadable"));
  };
  auto without = std::async(std::launch::async, [&] {
    return load_cached<Note>(flights, no_copy_file, fetch(Note{"other"}));
  });
  while (flights.waiting(note_path().string()) != 1) std::this_thread::yield();
  gate.set_value();
  EXPECT_EQ(leader.get()->text, "new");
  EXPECT_EQ(without.get()->text, "new") << "the waiter shares the running refresh";
  EXPECT_EQ(fetches.load(), 0);
}

}  // namespace
}  // namespace vorn::util
