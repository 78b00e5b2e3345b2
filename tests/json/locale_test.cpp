// Numbers are read and written without the C locale: the desktop toolkit sets
// it from the environment, and under a decimal-comma locale the C library reads
// "12.5" as 12. The locale is made at test time in a folder of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "json/compact.h"
#include "json/parse.h"
#include "json/strict_reader.h"
#include "lcu/api/records.h"

namespace vorn::json {
namespace {

class DecimalCommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v localedef >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "localedef is missing, so no decimal-comma locale can be made";
    std::string dir_template =
        (std::filesystem::temp_directory_path() / "vorn-locale-XXXXXX").string();
    if (!::mkdtemp(dir_template.data())) GTEST_SKIP() << "no temporary folder";
    dir_ = dir_template;
    const std::string command =
        "localedef -c -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());  // warnings give a non-zero status
    ::setenv("LOCPATH", dir_.c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
      GTEST_SKIP() << "localedef could not make de_DE.UTF-8 (are the i18n sources installed?)";
    // The fault this guards against shows here: the C library now reads a comma.
    ASSERT_EQ(std::strtod("12.5", nullptr), 12.0);
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// One test, as making the locale takes a while.
TEST_F(DecimalCommaLocale, NumbersAreReadAndWrittenWithAPoint) {
  StrictReader r("12.5");
  EXPECT_EQ(r.read_f64().value(), 12.5);
  StrictReader exp("-1.25e2");
  EXPECT_EQ(exp.read_f64().value(), -125.0);
  StrictReader tiny("1e-400");
  EXPECT_EQ(tiny.read_f64().value(), 0.0);
  StrictReader huge("1e400");
  EXPECT_EQ(huge.read_f64().error(), "number out of range at line 1 column 5");
  EXPECT_EQ(float_text(12.5), "12.5");
  EXPECT_EQ(float_text(1.5e-7), "1.5e-7");
  EXPECT_EQ(compact_text(nlohmann::ordered_json{{"performance", 12.5}}), R"({"performance":12.5})");

  const std::string detail =
      R"({"gameId":1,"queueId":450,"queueKey":"ARAM","gameCreation":0,"gameDuration":60,)"
      R"("participants":[{"puuid":"p","riotId":"r","championId":1,"teamId":100,"kills":0,)"
      R"("deaths":0,"assists":0,"cs":0,"win":true,"itemIds":[],"spell1Id":4,"spell2Id":7,)"
      R"("champLevel":18,"performanceScore":12.5}]})";
  auto read = lcu::api::MatchDetailDto::deserialize(detail);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->participants.at(0).performance_score, 12.5);
  EXPECT_NE(nlohmann::ordered_json(*read).dump().find("\"performanceScore\":12.5}"),
            std::string::npos);

  auto parsed = parse(R"({"x":12.5})");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->at("x").get<double>(), 12.5);
  EXPECT_EQ(parsed->dump(), R"({"x":12.5})");
}

}  // namespace
}  // namespace vorn::json
