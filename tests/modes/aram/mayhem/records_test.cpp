// The Mayhem records in their file form: compact text in declared order, read
// back strictly, replaced whole.
#include "modes/aram/mayhem/recommendations/records.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "modes/aram/mayhem/recommendations/cache_files.h"
#include "support/files.h"
#include "support/test_app.h"

namespace vorn::modes::aram::mayhem::recommendations {
namespace {

namespace fs = std::filesystem;

// Checks that the ranking and champion records become exact compact JSON, and that the cache files
// made from them read back as equal records or are refused with a fitting message. Two sample
// records feed the text tests and the round trips. The file tests work in a temporary folder of
// the fixture and often put raw text on disk past the writers, to reach the reader with input the
// writers would not produce. The last two tests run strip_source_urls over a whole folder, once to
// see which files it changes and once to see that a failing listing ends it quietly.
MayhemRankingDto sample_ranking() {
  return MayhemRankingDto{{{103, "ahri", "阿狸 \"九尾\"", 1, 1}, {22, "ashe", "Ashe", 2, 3}},
                          {{1001, {{103, "ahri", "阿狸"}}}},
                          1'700'000'000'123,
                          false};
}

MayhemChampionRecommendationsDto sample_champion() {
  return MayhemChampionRecommendationsDto{
      "ahri", {{7, "a-b", "Tab\there", 0, 3.0, 12.5}, {8, "c", "C", 4, 1e16, 1.5e-7}}, 5, true};
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes it, so the
// bytes can be read back as soon as this returns.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Stream buffer iterators skip no white space, so a stray line break at the end would show in a
// comparison. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MayhemRecordText, IsCompactInDeclaredOrderWithShortestDecimals) {
  EXPECT_EQ(
      ranking_reply(sample_ranking()),
      R"({"champions":[{"championId":103,"key":"ahri","name":"阿狸 \"九尾\"","rank":1,"tier":1},)"
      R"({"championId":22,"key":"ashe","name":"Ashe","rank":2,"tier":3}],)"
      R"("augmentSuitability":[{"augmentId":1001,"champions":[{"championId":103,"key":"ahri","name":"阿狸"}]}],)"
      R"("updatedAt":1700000000123,"stale":false})");
  // In the raw literal \t is a backslash and a letter, whereas the record holds a real tab
  // character: the comparison proves the escape.
  EXPECT_EQ(champion_reply(sample_champion()),
            R"({"championKey":"ahri","augments":[)"
            R"({"id":7,"key":"a-b","name":"Tab\there","tier":0,"performance":3.0,"popular":12.5},)"
            R"({"id":8,"key":"c","name":"C","tier":4,"performance":1e16,"popular":1.5e-7}],)"
            R"("updatedAt":5,"stale":true})");
}

TEST(MayhemRecordText, ControlCharactersAreEscapedAndSlashIsNot) {
  MayhemChampionRecommendationsDto r{std::string("a/\x01\b\\", 5), {}, 0, false};
  EXPECT_EQ(champion_reply(r),
            R"({"championKey":"a/\u0001\b\\","augments":[],"updatedAt":0,"stale":false})");
}

TEST(MayhemOverlayPayloadText, HasEmptyAugmentsAndATextMessage) {
  // Only the message is set, so the other values are the defaults. The empty list must still be
  // written as [], not left out.
  MayhemOverlayPayload p;
  p.message = "推荐数据暂时不可用";
  EXPECT_EQ(p.serialize(), R"({"championId":0,"championKey":"","championName":"","loading":false,)"
                           R"("message":"推荐数据暂时不可用","augments":[]})");
}

class MayhemCacheFile : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // Built from dir, so it has to be declared after it: members are initialised in declaration
  // order.
  fs::path file = dir.path() / "ranking.json";
};

TEST_F(MayhemCacheFile, RoundTripsAndHoldsTheReplyText) {
  ASSERT_TRUE(write_ranking(file, sample_ranking()));
  EXPECT_EQ(read_file(file), ranking_reply(sample_ranking()));  // no final line break
  EXPECT_EQ(read_ranking(file).value(), sample_ranking());

  // The champion record adds the decimals to the round trip: 1e16 and 1.5e-7 must come back as the
  // same doubles, since the shortest text that is written still names one exact value.
  const auto champ = dir.path() / "champion-ahri.json";
  ASSERT_TRUE(write_champion(champ, sample_champion()));
  EXPECT_EQ(read_champion(champ).value(), sample_champion());
}

TEST_F(MayhemCacheFile, IsReplacedWholeSoAFailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(write_ranking(file, sample_ranking()));
  // The second record differs from the first by its empty champion list, so the final comparison
  // would notice if any of it had reached the file.
  auto second = sample_ranking();
  second.champions.clear();
  {
    testing::FileSizeLimit full_disk(4);  // the write is cut short, then refused
    EXPECT_FALSE(write_ranking(file, second));
  }
  EXPECT_EQ(read_ranking(file).value(), sample_ranking());
}

TEST_F(MayhemCacheFile, FailuresGiveTheSystemsText) {
  ASSERT_TRUE(write_ranking(file, sample_ranking()));
  auto w = write_ranking(file / "x.json", sample_ranking());  // its folder is a file
  ASSERT_FALSE(w);
  EXPECT_FALSE(w.error().empty());
  // A missing file is an ordinary error result with the system's wording, which a caller can tell
  // from a parse message.
  auto r = read_ranking(dir.path() / "absent.json");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("No such file or directory"), std::string::npos) << r.error();
}

TEST_F(MayhemCacheFile, ReadsStrictly) {
  // One file text and what reading it must give. An empty error_part leaves the message unchecked,
  // for cases where only the refusal matters.
  struct Case {
    std::string name, text;
    bool reads;
    std::string error_part;  // of the message when it fails
  };
  // A fragment without the outer braces, so that each case can add its own keys before or after
  // it.
  const std::string champs =
      R"("champions":[{"championId":1,"key":"a","name":"A","rank":1,"tier":1}])";
  // "cut off" keeps 20 characters of the fragment, so the file ends inside a key, at
  // {"champions":[{"champ. In the UTF-8 case the bad byte sits under the unknown key x: ignored
  // values are still checked.
  const Case cases[] = {
      {"no suitability key reads as empty", "{" + champs + R"(,"updatedAt":1,"stale":false})", true,
       ""},
      {"other keys and order are free",
       R"({"sourceUrl":{"x":[1,{"y":null}]},"stale":true,"updatedAt":1,)" + champs + "}", true, ""},
      {"trailing line break", "{" + champs + R"(,"updatedAt":1,"stale":false})" + "\n", true, ""},
      {"positional form", R"([[[1,"a","A",1,1]],[],1,false])", true, ""},
      {"positional form without stale", R"([[[1,"a","A",1,1]],[],1])", false,
       "expected struct MayhemRankingDto with 4 elements"},
      {"positional champion too short", R"([[[1,"a","A",1]],[],1,false])", false,
       "expected struct MayhemChampionRankDto with 5 elements"},
      {"no stale", "{" + champs + R"(,"updatedAt":1})", false, "missing field `stale`"},
      {"no updatedAt", "{" + champs + R"(,"stale":false})", false, "missing field `updatedAt`"},
      {"updatedAt with exponent", "{" + champs + R"(,"updatedAt":1.7e12,"stale":false})", false,
       ""},
      {"updatedAt quoted", "{" + champs + R"(,"updatedAt":"1","stale":false})", false, ""},
      {"champion without tier",
       R"({"champions":[{"championId":1,"key":"a","name":"A","rank":1}],"updatedAt":1,"stale":false})",
       false, "missing field `tier`"},
      {"duplicate key", "{" + champs + R"(,"updatedAt":1,"updatedAt":2,"stale":false})", false,
       "duplicate field `updatedAt`"},
      {"not an object", "3", false, "expected struct MayhemRankingDto"},
      {"empty file", "", false, ""},
      {"cut off", "{" + champs.substr(0, 20), false, ""},
      {"text after the value", "{" + champs + R"(,"updatedAt":1,"stale":false}x)", false, ""},
      {"invalid UTF-8", "{\"champions\":[],\"updatedAt\":1,\"stale\":false,\"x\":\"\xff\"}", false,
       "UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, c.text);
    auto r = read_ranking(file);
    // EXPECT rather than ASSERT, so one failing case does not hide those after it; the trace above
    // names the case.
    EXPECT_EQ(r.has_value(), c.reads) << (r ? "" : r.error());
    if (!r && !c.error_part.empty()) {
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << r.error();
    }
  }
}

TEST_F(MayhemCacheFile, DecimalsReadFromIntegersAndWriteBackWithAFraction) {
  // 1e400 lies beyond the largest double, about 1.8e308. It must fail the whole read and not turn
  // into infinity.
  write_file(file, R"({"championKey":"ahri","augments":[{"id":1,"key":"k","name":"n","tier":0,)"
                   R"("performance":12,"popular":1e400}],"updatedAt":1,"stale":false})");
  EXPECT_FALSE(read_champion(file)) << "a number beyond the double range is refused";
  // The same text with 0.5 in place of 1e400 reads, so the refusal above came from that number and
  // not from the integer 12.
  write_file(file, R"({"championKey":"ahri","augments":[{"id":1,"key":"k","name":"n","tier":0,)"
                   R"("performance":12,"popular":0.5}],"updatedAt":1,"stale":false})");
  auto r = read_champion(file);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->augments[0].performance, 12.0);
  EXPECT_NE(champion_reply(*r).find(R"("performance":12.0,)"), std::string::npos);
}

TEST_F(MayhemCacheFile, SourceUrlIsStrippedOnlyAtTheTopLevel) {
  const auto top = dir.path() / "champion-ahri.json";
  const auto nested = dir.path() / "champion-ashe.json";
  const auto other = dir.path() / "notes.txt";
  write_file(
      top,
      R"({"stale":false,"sourceUrl":"https://x","championKey":"ahri","augments":[],"updatedAt":1})");
  // Here sourceUrl sits one level down, under x, so the file must stay byte for byte as it is.
  const std::string nested_text = R"({"augments":[],"x":{"sourceUrl":"u"}})";
  write_file(nested, nested_text);
  // This one has the key at the top level but is not a .json file, so it is left alone.
  write_file(other, R"({"sourceUrl":"u"})");
  strip_source_urls(dir.path());
  // The rewritten text has its keys in alphabetical order, not in the declared order of the
  // record, which would begin with championKey.
  EXPECT_EQ(read_file(top), R"({"augments":[],"championKey":"ahri","stale":false,"updatedAt":1})");
  EXPECT_EQ(read_file(nested), nested_text);
  EXPECT_EQ(read_file(other), R"({"sourceUrl":"u"})");
}

// The descriptor this process holds open on `folder` (a listing's), or -1.
int descriptor_open_on(const fs::path& folder) {
  std::error_code ec;
  // The links under /proc/self/fd show resolved absolute paths, so the wanted folder is resolved
  // too; a symbolic link in the temporary path would otherwise prevent a match.
  const fs::path want = fs::canonical(folder, ec);
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code link_ec;
    // Each link has its own error code: a descriptor closed in the meantime is passed over, while
    // an error in ec would end the search.
    if (fs::read_symlink(it->path(), link_ec) == want && !link_ec)
      return std::stoi(it->path().filename().string());
  }
  return -1;
}

// A folder that cannot be listed ends the step quietly, at the start or
// part-way. For the second the folder holds a FIFO named *.json: the step
// waits in opening it, and meanwhile the test puts a plain file under the
// listing's descriptor, so the listing's next read fails (ENOTDIR) as a
// failing disk's would; a root user's permissions cannot stop a listing.
TEST_F(MayhemCacheFile, AListingThatFailsEndsTheStepWithoutAnError) {
  // A plain file given in place of the folder cannot be listed. It must also not be taken for a
  // cache file itself, though it holds a sourceUrl.
  const fs::path plain = dir.path() / "plain";
  write_file(plain, R"({"sourceUrl":"u"})");
  EXPECT_NO_THROW(strip_source_urls(plain));
  EXPECT_EQ(read_file(plain), R"({"sourceUrl":"u"})");
  EXPECT_NO_THROW(strip_source_urls(dir.path() / "missing"));

  const fs::path cache = dir.path() / "cache";
  fs::create_directory(cache);
  const fs::path fifo = cache / "champion-ahri.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // launch::async forces a thread of its own. A deferred call would not start before get(), and
  // the open below would wait for a reader forever.
  auto step = std::async(std::launch::async, [&] { strip_source_urls(cache); });
  const int writer = ::open(fifo.c_str(), O_WRONLY);  // returns once the step opened it
  ASSERT_GE(writer, 0);
  // No early return from here on: the step waits for the FIFO's end.
  const int listing = descriptor_open_on(cache);
  const int file = ::open(plain.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(listing, 0);
  EXPECT_GE(file, 0);
  // dup2 closes the folder's descriptor and puts the plain file under the same number in one step,
  // so the other thread never meets an unused number.
  if (listing >= 0 && file >= 0) {
    EXPECT_EQ(::dup2(file, listing), listing);
  }
  if (file >= 0) ::close(file);
  // An empty object gives the step valid JSON with nothing to strip; closing the writer then gives
  // it the end of the file, so its read returns.
  EXPECT_EQ(::write(writer, "{}", 2), 2);
  ::close(writer);
  // get() waits for the step and rethrows what it threw, so an exception on the other thread is
  // seen here.
  EXPECT_NO_THROW(step.get());
}

}  // namespace
}  // namespace vorn::modes::aram::mayhem::recommendations
