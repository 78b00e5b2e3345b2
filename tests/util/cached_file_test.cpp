#include "util/cached_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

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
  Refreshes<Note> flights;
  bool fresh = false;
  std::atomic<int> fetches{0};
  std::atomic<int> reads{0};

  CachedFile<Note> file(std::filesystem::path path) {
    return {.path = std::move(path),
            .read = [this](const std::filesystem::path& p) -> Result<Note> {
              ++reads;
              std::string text = testing::read_text(p);
              if (text.empty()) return std::unexpected(std::string("no file"));
              return Note{text};
            },
            .is_fresh = [this](const Note&) { return fresh; },
            .write = [](const std::filesystem::path& p,
                        const Note& n) { return write_atomic(p, n.text); },
            .refreshes = &flights};
  }
  std::function<Fetched<Note>()> fetch(Fetched<Note> answer) {
    return [this, answer] {
      ++fetches;
      return answer;
    };
  }
  std::filesystem::path note_path() const { return dir.path() / "note.txt"; }
  void reset(const char* old_text) {
    std::filesystem::remove(note_path());
    if (*old_text) testing::write_text(note_path(), old_text);
    fetches = 0;
    reads = 0;
  }
};

// The answer's text, "+stale" when marked stale.
Result<std::string> text_of(const Result<Note>& got) {
  if (!got) return std::unexpected(got.error());
  return got->text + (got->stale ? "+stale" : "");
}

TEST_F(CachedNote, FreshServedStoredElseOneRefreshOrTheOldCopyStale) {
  struct Case {
    const char* name;
    const char* old_text;  // "" for no file
    bool fresh;
    Fetched<Note> fetched;
    Result<std::string> want;  // the answer's text, "+stale" when marked stale
    std::string file_after;
    int fetches;
  };
  const Fetched<Note> down = std::unexpected(RefreshFailure("site down"));
  const Case cases[] = {
      {"fresh file", "old", true, Note{"new"}, "old", "old", 0},
      {"old file refreshed", "old", false, Note{"new"}, "new", "new", 1},
      {"old file, fetch failed", "old", false, down, "old+stale", "old", 1},
      {"no file refreshed", "", false, Note{"new"}, "new", "new", 1},
      {"no file, fetch failed", "", false, down, std::unexpected(std::string("site down")), "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset(c.old_text);
    fresh = c.fresh;
    EXPECT_EQ(text_of(load_cached<Note>(file(note_path()), fetch(c.fetched))), c.want);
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
    auto got = load_cached<Note>(f, fetch(Note{"new"}));
    ASSERT_FALSE(got);
    EXPECT_FALSE(got.error().empty());
  }
  EXPECT_FALSE(flights.busy(blocked.string()));
}

// The rules a cache chooses for a failed fetch and a failed write.
TEST_F(CachedNote, FailuresAnsweredByTheCachesRules) {
  const auto blocked = dir.path() / "blocked";
  std::filesystem::create_directories(blocked / "inside");
  std::vector<std::string> told;
  struct Case {
    const char* name;
    const char* old_text;
    Fetched<Note> fetched;
    bool with_fallback;  // `without_old` set
    bool write_warns;    // the write fails and only warns
    Result<std::string> want;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"a final failure passes the old copy by",
       "old",
       final_failure("no JSON"),
       true,
       false,
       std::unexpected(std::string("no JSON")),
       {}},
      {"the old copy is told of the failure",
       "old",
       std::unexpected(RefreshFailure("down")),
       true,
       false,
       "old+stale",
       {"old: down"}},
      {"without an old copy the fallback answers",
       "",
       std::unexpected(RefreshFailure("down")),
       true,
       false,
       "table",
       {"fallback: down"}},
      {"a write that warns keeps the download",
       "old",
       Note{"new"},
       false,
       true,
       "new",
       {"write: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset(c.old_text);
    told.clear();
    auto f = file(c.write_warns ? blocked : note_path());
    if (c.write_warns) {
      f.read = [](const std::filesystem::path&) -> Result<Note> { return Note{"old"}; };
      f.warn_write = [&](const std::string&) { told.push_back("write: "); };
    }
    f.warn_old = [&](const std::string& why) { told.push_back("old: " + why); };
    if (c.with_fallback) {
      f.without_old = [&](const std::string& why) -> Result<Note> {
        told.push_back("fallback: " + why);
        return Note{"table"};
      };
    }
    EXPECT_EQ(text_of(load_cached<Note>(f, fetch(c.fetched))), c.want);
    EXPECT_EQ(told, c.told);
  }
}

// Where the age is the file's, a copy that is not fresh is read only when it
// is to answer a failed fetch (a catalogue is megabytes; the catalogues wait
// for one download all together).
TEST_F(CachedNote, ByTheFilesAgeTheOldCopyIsReadOnlyWhenWanted) {
  struct Case {
    const char* name;
    bool file_fresh;
    Fetched<Note> fetched;
    Result<std::string> want;
    int reads;
    int fetches;
  };
  const Case cases[] = {
      {"fresh file", true, Note{"new"}, "old", 1, 0},
      {"old file refreshed", false, Note{"new"}, "new", 0, 1},
      {"old file, fetch failed", false, std::unexpected(RefreshFailure("down")), "old+stale", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset("old");
    auto f = file(note_path());
    f.is_fresh = nullptr;
    f.waiting = Waiting::All;
    f.file_is_fresh = [&](const std::filesystem::path&) { return c.file_fresh; };
    EXPECT_EQ(text_of(load_cached<Note>(f, fetch(c.fetched))), c.want);
    EXPECT_EQ(reads.load(), c.reads);
    EXPECT_EQ(fetches.load(), c.fetches);
  }
}

TEST_F(CachedNote, DuringARefreshAnOldCopyIsStaleAtOnceAndNoCopyWaits) {
  testing::write_text(note_path(), "old");
  std::promise<void> gate;
  auto opened = gate.get_future().share();
  auto leader = std::async(std::launch::async, [&] {
    return load_cached<Note>(file(note_path()), [&]() -> Fetched<Note> {
      opened.wait();
      return Note{"new"};
    });
  });
  while (!flights.busy(note_path().string())) std::this_thread::yield();

  auto with_copy = load_cached<Note>(file(note_path()), fetch(Note{"other"}));
  ASSERT_TRUE(with_copy);
  EXPECT_EQ(with_copy->text, "old");
  EXPECT_TRUE(with_copy->stale);

  auto no_copy_file = file(note_path());
  no_copy_file.read = [](const std::filesystem::path&) -> Result<Note> {
    return std::unexpected(std::string("unreadable"));
  };
  auto without = std::async(std::launch::async,
                            [&] { return load_cached<Note>(no_copy_file, fetch(Note{"other"})); });
  while (flights.waiting(note_path().string()) != 1) std::this_thread::yield();
  gate.set_value();
  EXPECT_EQ(leader.get()->text, "new");
  EXPECT_EQ(without.get()->text, "new") << "the waiter shares the running refresh";
  EXPECT_EQ(fetches.load(), 0);
}

// Who waits, by rule, while the first caller's fetch is held open: `second`
// is what a caller with an old copy answers meanwhile or after waiting.
TEST_F(CachedNote, WhoWaitsByRule) {
  struct Case {
    const char* name;
    Waiting waiting;
    Fetched<Note> first;  // the held fetch's outcome
    bool second_waits;
    Result<std::string> want_second;
    int second_fetches;  // fetches of the second caller
  };
  const Fetched<Note> down = std::unexpected(RefreshFailure("down"));
  const Case cases[] = {
      {"all share the download", Waiting::All, Note{"new"}, true, "new", 0},
      {"all share its failure, each with its own copy", Waiting::All, down, true, "old+stale", 0},
      {"in turns the next finds the fresh file", Waiting::InTurns, Note{"new"}, true, "new", 0},
      {"in turns the next fetches again after a failure", Waiting::InTurns, down, true, "other", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset("old");
    auto f = file(note_path());
    f.waiting = c.waiting;
    f.is_fresh = [](const Note& n) { return n.text != "old"; };
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    auto first = std::async(std::launch::async, [&] {
      return load_cached<Note>(f, [&]() -> Fetched<Note> {
        opened.wait();
        return c.first;
      });
    });
    while (!flights.busy(note_path().string())) std::this_thread::yield();
    auto second =
        std::async(std::launch::async, [&] { return load_cached<Note>(f, fetch(Note{"other"})); });
    while (flights.waiting(note_path().string()) != 1) std::this_thread::yield();
    gate.set_value();
    first.get();
    EXPECT_EQ(text_of(second.get()), c.want_second);
    EXPECT_EQ(fetches.load(), c.second_fetches);
  }
}

TEST_F(CachedNote, WithoutWaitersAStaleCopyAnswersAtOnceAndNoCopyFetchesUnkeyed) {
  int later = 0;
  auto f = file(note_path());
  f.waiting = Waiting::None;
  f.refreshes = nullptr;
  f.refresh_later = [&] { ++later; };

  reset("old");
  EXPECT_EQ(text_of(load_cached<Note>(f, fetch(Note{"new"}))), "old+stale");
  EXPECT_EQ(later, 1);
  EXPECT_EQ(fetches.load(), 0);

  reset("");
  EXPECT_EQ(text_of(load_cached<Note>(f, fetch(Note{"new"}))), "new");
  EXPECT_EQ(later, 1);
  EXPECT_EQ(fetches.load(), 1);
  EXPECT_EQ(testing::read_text(note_path()), "new");
}

}  // namespace
}  // namespace vorn::util
