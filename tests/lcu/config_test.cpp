/*
 * Checks the exact text and error messages of the configuration code, for the stored file as well
 * as for JSON passed in as an argument. The stored form goes through serialize and deserialize as
 * text, while from_value takes parsed JSON and names the first problem it meets. Many inputs start
 * from the golden default text, which required_aux cuts down to the mandatory keys and with and
 * without then alter. Reading and range checking are separate steps: a value of the right type is
 * read even when validate would refuse it.
 */
#include "lcu/config.h"

#include <gtest/gtest.h>

namespace vorn::lcu::config {
namespace {

using nlohmann::json;

// config.json of the defaults, byte for byte.
constexpr std::string_view kDefaultFile = R"({
  "autoAccept": false,
  "autoAcceptDelay": 0,
  "autoReconnect": false,
  "autoPick": false,
  "autoComplete": false,
  "autoPickDefault": [],
  "autoPickTop": [],
  "autoPickJug": [],
  "autoPickMid": [],
  "autoPickBot": [],
  "autoPickSup": [],
  "autoBan": false,
  "autoBanDelay": 0,
  "autoBanDefault": [],
  "autoBanTop": [],
  "autoBanJug": [],
  "autoBanMid": [],
  "autoBanBot": [],
  "autoBanSup": [],
  "autoAcceptCeilSwap": false,
  "autoAcceptChampTrade": false,
  "autoMayhemBenchSwap": false,
  "mayhemBenchSwapChampionId": 0,
  "mayhemBenchSwapBackupIds": [],
  "lobbyName": "VORN Practice",
  "lobbyPassword": "",
  "minimizeToTray": true,
  "logLevel": "info"
})";

// The 23 required AuxConfig keys with their default values.
json required_aux() {
  // Parsing the golden text keeps this set in step with the defaults. Of its 28 keys, three
  // optional AuxConfig keys and the two general settings are erased, which leaves 23. A further
  // optional key has to join the list below, or the tests of absent keys would still supply it.
  json j = json::parse(kDefaultFile);
  for (const char* key : {"autoMayhemBenchSwap", "mayhemBenchSwapChampionId",
                          "mayhemBenchSwapBackupIds", "minimizeToTray", "logLevel"})
    j.erase(key);
  return j;
}

// The object comes in by value, so the caller's copy stays unchanged and calls can be nested to
// alter several members. Assigning to an existing key overwrites it, which is why tests of
// repeated keys have to splice text instead.
json with(json j, const std::string& key, json value) {
  j[key] = std::move(value);
  return j;
}
// Erasing an absent key does nothing, so a misspelt name here would quietly leave the object
// whole.
json without(json j, std::initializer_list<const char*> keys) {
  for (const char* k : keys) j.erase(k);
  return j;
}

// The comparison covers key order, the two-space indent, empty lists on one line and the absence
// of a final newline.
TEST(StoredConfig, DefaultsSerializeToTheGoldenFile) {
  EXPECT_EQ(StoredConfig{}.serialize(""), kDefaultFile);
}

TEST(StoredConfig, ListsAndStringsUseTheDocumentedForm) {
  StoredConfig c;
  // Two ids show that a filled list puts one element on a line, unlike the empty lists of the
  // golden file.
  c.aux.auto_pick_top = {266, 103};
  // validate refuses negative ids, but serialize writes this one unchecked.
  c.aux.mayhem_bench_swap_champion_id = -7;
  c.aux.lobby_name = "q\"\\\b\t\n\f\r\x01/中文";
  // The argument, not aux.lobby_password, becomes the text under lobbyPassword.
  auto text = c.serialize("vorn-protected:file:QUJD");
  EXPECT_NE(text.find("  \"autoPickTop\": [\n    266,\n    103\n  ],\n"), std::string::npos);
  EXPECT_NE(text.find("  \"mayhemBenchSwapChampionId\": -7,\n"), std::string::npos);
  EXPECT_NE(text.find(R"(  "lobbyName": "q\"\\\b\t\n\f\r\u0001/中文",)"), std::string::npos);
  EXPECT_NE(text.find(R"(  "lobbyPassword": "vorn-protected:file:QUJD",)"), std::string::npos);
  // Reading the text back proves that the escapes undo themselves. The password is left out of the
  // comparison, since the written text was not taken from the struct.
  auto back = StoredConfig::deserialize(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->aux.lobby_name, c.aux.lobby_name);
  EXPECT_EQ(back->aux.auto_pick_top, c.aux.auto_pick_top);
}

TEST(StoredConfig, ReaderAcceptsOnlyTheStrictForm) {
  const std::string full(kDefaultFile);
  // dump() without an indent yields compact text that begins with the brace, so substr(1) can cut
  // that brace off and splice another member in front.
  const std::string required = required_aux().dump();
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  // The truncated text loses its last two characters, the newline and the closing brace. The delay
  // written as 3.0 keeps its fraction in the dump, so it is refused for its form although its
  // value is whole. 4294967296 is 2^32, one more than a 32-bit unsigned delay can hold. Null is
  // refused even for logLevel, a key that may be absent: leaving a key out and setting it to null
  // are different things.
  const Case cases[] = {
      {"golden file", full, true},
      {"only the required keys", required, true},
      {"any order, unknown keys, blanks around",
       " \r\n\t" + with(required_aux(), "zzz", json{{"nested", {1, 2}}}).dump(1) + "\n\t ", true},
      {"empty", "", false},
      {"null", "null", false},
      {"array", "[]", false},
      {"truncated", full.substr(0, full.size() - 2), false},
      {"byte-order mark", "\xEF\xBB\xBF" + full, false},
      {"not UTF-8",
       [&] {
         // The byte 0xFF cannot occur in UTF-8. It replaces a letter inside the lobby name, so the
         // JSON around it stays well formed and the encoding alone decides.
         auto t = full;
         return t.replace(t.find("VORN"), 4, "V\xffRN");
       }(),
       false},
      {"trailing text", full + "x", false},
      {"repeated key", "{\"autoAccept\":true," + required.substr(1), false},
      {"null value", with(required_aux(), "autoAccept", nullptr).dump(), false},
      {"null for an optional key", with(required_aux(), "logLevel", nullptr).dump(), false},
      {"delay with fraction", with(required_aux(), "autoAcceptDelay", 3.0).dump(), false},
      {"delay negative", with(required_aux(), "autoAcceptDelay", -1).dump(), false},
      {"delay too big", with(required_aux(), "autoAcceptDelay", 4294967296).dump(), false},
      {"id as string", with(required_aux(), "autoBanTop", json{"12"}).dump(), false},
      {"missing lobbyName", without(required_aux(), {"lobbyName"}).dump(), false},
      {"comment", "// x\n" + full, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoredConfig::deserialize(c.text).has_value(), c.ok) << c.name;
  }
}

// Only the record's own keys may not repeat; a member the program does not
// know only has to be valid JSON, whatever repeats inside it.
TEST(StoredConfig, RepeatedKeysOutsideTheRecordOnlyNeedValidJson) {
  const std::string required = required_aux().dump();
  // Turns the compact object into a tail that starts with a comma. A prefix such as {"zzz":1 then
  // opens the object, and the tail brings the 23 required members and the closing brace.
  const std::string rest = "," + required.substr(1);
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  // These are raw strings because a json object holds just one value per key. A single lobbyName
  // in the prefix already repeats the one in the tail, whereas logLevel is missing from the tail
  // and so has to appear twice in the prefix.
  const Case cases[] = {
      {"repeated key inside an unknown member", R"({"zzz":{"a":1,"a":2})" + rest, true},
      {"repeated key deep inside", R"({"zzz":[{"b":{"a":1,"a":[]}}])" + rest, true},
      {"unknown key given twice", R"({"zzz":1,"zzz":2)" + rest, true},
      {"record key given twice", R"({"lobbyName":"x")" + rest, false},
      {"optional record key given twice", R"({"logLevel":"info","logLevel":"info")" + rest, false},
      {"broken JSON inside an unknown member", R"({"zzz":{"a":})" + rest, false},
  };
  for (const auto& c : cases) {
    auto got = StoredConfig::deserialize(c.text);
    // error() may be read only when there is no value, hence the test on got before the message is
    // built.
    EXPECT_EQ(got.has_value(), c.ok) << c.name << (got ? "" : ": " + got.error());
  }
}

// validate would refuse these three values: a delay of 30 exceeds 11, a list of 100 zeros is too
// long and holds invalid ids, and WARNING is no exact level. The reader takes them because it
// checks types and not ranges.
TEST(StoredConfig, ValuesAreTakenAsTheyStand) {
  json j = with(required_aux(), "autoAcceptDelay", 30);
  j["autoPickMid"] = std::vector<int>(100, 0);
  j["logLevel"] = "WARNING";
  auto c = StoredConfig::deserialize(j.dump());
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->aux.auto_accept_delay, 30u);
  EXPECT_EQ(c->aux.auto_pick_mid.size(), 100u);
  EXPECT_EQ(c->general.log_level, "WARNING");
  // Neither this key nor autoMayhemBenchSwap is in the input, so the last two checks show defaults
  // being filled in.
  EXPECT_TRUE(c->general.minimize_to_tray);
  EXPECT_FALSE(c->aux.auto_mayhem_bench_swap);
}

// Shared by the argument tests of AuxConfig and GeneralSettings.
struct ReadCase {
  const char* name;
  json input;
  std::string want_error;  // empty: reads
};

// from_value takes an object matched by key or an array matched by position. The same fields are
// behind both forms, but they treat missing and surplus members differently.
TEST(AuxConfig, ArgumentFormReportsTheFirstProblem) {
  const json base = required_aux();
  std::vector<json> positional;
  // An array element carries no name, so this order is the contract. The 21 values here plus the
  // five appended below make the 26 elements expected; swapping two keys of different types would
  // make the array unreadable.
  for (const char* key :
       {"autoAccept",          "autoAcceptDelay", "autoReconnect", "autoPick",
        "autoComplete",        "autoPickDefault", "autoPickTop",   "autoPickJug",
        "autoPickMid",         "autoPickBot",     "autoPickSup",   "autoBan",
        "autoBanDelay",        "autoBanDefault",  "autoBanTop",    "autoBanJug",
        "autoBanMid",          "autoBanBot",      "autoBanSup",    "autoAcceptCeilSwap",
        "autoAcceptChampTrade"})
    positional.push_back(base[key]);
  // These five differ from the defaults, so the checks at the end can tell a value read from its
  // position from one that was filled in.
  for (json v : {json(true), json(5), json{7, 8}, json("Lobby"), json("pw")})
    positional.push_back(v);
  const json array26 = positional;
  json array25 = array26;
  // Drops the password. The array form has no optional tail here: 25 elements are refused, while
  // an object may omit the three bench keys.
  array25.erase(array25.size() - 1);
  json array27 = array26;
  array27.push_back(1);

  // Members that are present are checked before missing ones are reported. A json object iterates
  // in byte order of its keys, so autoPick fails before autoReconnect because P sorts before R.
  // Missing keys follow declaration order instead, which puts autoAccept ahead of lobbyName.
  // 9223372036854775808 is 2^63, one past the largest i64.
  const ReadCase cases[] = {
      {"required keys only", base, ""},
      {"extra key ignored", with(base, "notASetting", 1), ""},
      {"array of 26", array26, ""},
      {"missing lobbyName", without(base, {"lobbyName"}), "missing field `lobbyName`"},
      {"first missing in declaration order", without(base, {"lobbyName", "autoAccept"}),
       "missing field `autoAccept`"},
      {"bad value before missing key", with(without(base, {"autoAccept"}), "autoBan", "x"),
       "invalid type: string \"x\", expected a boolean"},
      {"bad values in byte order of keys", with(with(base, "autoReconnect", 1), "autoPick", "p"),
       "invalid type: string \"p\", expected a boolean"},
      {"delay negative", with(base, "autoAcceptDelay", -1),
       "invalid value: integer `-1`, expected u32"},
      {"delay whole float", with(base, "autoAcceptDelay", json::parse("3.0")),
       "invalid type: floating point `3.0`, expected u32"},
      {"delay too big", with(base, "autoBanDelay", 4294967296),
       "invalid value: integer `4294967296`, expected u32"},
      {"list not an array", with(base, "autoPickTop", "x"),
       "invalid type: string \"x\", expected a sequence"},
      {"list element fractional", with(base, "autoPickTop", json::parse("[1, 1.5]")),
       "invalid type: floating point `1.5`, expected i64"},
      {"list element beyond i64", with(base, "autoBanSup", json::parse("[9223372036854775808]")),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"null optional", with(base, "autoMayhemBenchSwap", nullptr),
       "invalid type: null, expected a boolean"},
      {"name not a string", with(base, "lobbyName", 3),
       "invalid type: integer `3`, expected a string"},
      {"array of 25", array25, "invalid length 25, expected struct AuxConfig with 26 elements"},
      {"array of 27", array27, "invalid length 27, expected fewer elements in array"},
      {"string", "x", "invalid type: string \"x\", expected struct AuxConfig"},
      {"null", nullptr, "invalid type: null, expected struct AuxConfig"},
  };
  for (const auto& c : cases) {
    auto r = AuxConfig::from_value(c.input);
    // A successful read is turned into an empty string, so one comparison covers both outcomes.
    EXPECT_EQ(r ? std::string() : r.error(), c.want_error) << c.name;
  }

  auto from_array = AuxConfig::from_value(array26);
  ASSERT_TRUE(from_array.has_value());
  EXPECT_TRUE(from_array->auto_mayhem_bench_swap);
  EXPECT_EQ(from_array->mayhem_bench_swap_champion_id, 5);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(from_array->mayhem_bench_swap_backup_ids, (ChampionIds{7, 8}));
  EXPECT_EQ(from_array->lobby_password, "pw");
}

TEST(AuxConfig, AbsentOptionalKeysTakeDefaults) {
  auto r = AuxConfig::from_value(required_aux());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, AuxConfig{});
  EXPECT_EQ(r->to_json(), AuxConfig{}.to_json());
  // The input had 23 keys, yet the output has 26: to_json writes the defaulted members as well.
  EXPECT_EQ(json::parse(r->to_json()).size(), 26u);
}

TEST(GeneralSettings, ArgumentForm) {
  // Both fields are optional in either form, so a short array is filled up with defaults, unlike
  // the array form of AuxConfig. Three elements exceed the two fields and are refused.
  const ReadCase cases[] = {
      {"empty object", json::object(), ""},
      {"empty array", json::array(), ""},
      {"array of one", json{false}, ""},
      {"array of three", json{false, "debug", 1},
       "invalid length 3, expected fewer elements in array"},
      {"flag as text", json{{"minimizeToTray", "yes"}},
       "invalid type: string \"yes\", expected a boolean"},
      {"level not a text", json{{"logLevel", 1}}, "invalid type: integer `1`, expected a string"},
      {"number", 5, "invalid type: integer `5`, expected struct GeneralSettings"},
  };
  for (const auto& c : cases) {
    auto r = GeneralSettings::from_value(c.input);
    EXPECT_EQ(r ? std::string() : r.error(), c.want_error) << c.name;
  }
  auto one = GeneralSettings::from_value(json{false});
  EXPECT_EQ(one->to_json(), R"({"minimizeToTray":false,"logLevel":"info"})");
  EXPECT_EQ(GeneralSettings::from_value(json::array())->to_json(),
            R"({"minimizeToTray":true,"logLevel":"info"})");
}

// The level must match in full and in case: "warn" passes, while "warning" and "INFO" do not.
TEST(GeneralSettings, ValidationNeedsAnExactLevel) {
  for (const char* level : {"debug", "info", "warn", "error"})
    EXPECT_TRUE((GeneralSettings{true, level}).validate().has_value()) << level;
  for (const char* level : {"warning", "INFO", "Debug", "", "trace"})
    EXPECT_EQ((GeneralSettings{false, level}).validate().error(),
              "logLevel must be debug, info, warn, or error")
        << level;
}

TEST(AuxConfig, ValidationBoundariesAndOrder) {
  using Edit = void (*)(AuxConfig&);
  // Edit is a plain function pointer, so its lambdas cannot capture anything. Longer values reach
  // them through static variables.
  struct Case {
    const char* name;
    Edit edit;
    std::string want_error;  // empty: passes
  };
  // Each of these characters takes three bytes in UTF-8, so the name has 64 characters but 192
  // bytes. It passes because the limit counts characters; a byte count would refuse it.
  const std::string many_chinese = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "中";
    return s;
  }();
  static std::string name64, name65;
  name64 = many_chinese;
  name65 = many_chinese + "x";
  // Limits are tried on both sides, such as 11 and 12 for the accept delay. Zero is allowed as the
  // single bench id, where it is the default, but not inside a list. The length of a list is
  // checked before its contents: 65 zeros are reported as too many, not as invalid.
  const Case cases[] = {
      {"defaults", [](AuxConfig&) {}, ""},
      {"accept delay 11", [](AuxConfig& c) { c.auto_accept_delay = 11; }, ""},
      {"accept delay 12", [](AuxConfig& c) { c.auto_accept_delay = 12; },
       "autoAcceptDelay must be between 0 and 11"},
      {"ban delay 25", [](AuxConfig& c) { c.auto_ban_delay = 25; }, ""},
      {"ban delay 26", [](AuxConfig& c) { c.auto_ban_delay = 26; },
       "autoBanDelay must be between 0 and 25"},
      {"bench id 100000", [](AuxConfig& c) { c.mayhem_bench_swap_champion_id = 100000; }, ""},
      {"bench id 100001", [](AuxConfig& c) { c.mayhem_bench_swap_champion_id = 100001; },
       "mayhemBenchSwapChampionId contains an invalid champion id"},
      {"bench id -1", [](AuxConfig& c) { c.mayhem_bench_swap_champion_id = -1; },
       "mayhemBenchSwapChampionId contains an invalid champion id"},
      {"three valid backups",
       [](AuxConfig& c) {
         c.mayhem_bench_swap_backup_ids = {1, 2, 3};
       },
       "mayhemBenchSwapBackupIds contains too many champion ids"},
      {"backup id 0",
       [](AuxConfig& c) {
         c.mayhem_bench_swap_backup_ids = {5, 0};
       },
       "mayhemBenchSwapBackupIds contains an invalid champion id"},
      {"name of 64 wide characters", [](AuxConfig& c) { c.lobby_name = name64; }, ""},
      {"name of 65 characters", [](AuxConfig& c) { c.lobby_name = name65; },
       "lobbyName is too long"},
      {"password of 128", [](AuxConfig& c) { c.lobby_password = std::string(128, 'p'); }, ""},
      {"password of 129", [](AuxConfig& c) { c.lobby_password = std::string(129, 'p'); },
       "lobbyPassword is too long"},
      {"64 valid ids", [](AuxConfig& c) { c.auto_pick_default = ChampionIds(64, 100000); }, ""},
      {"65 ids, some invalid", [](AuxConfig& c) { c.auto_pick_sup = ChampionIds(65, 0); },
       "autoPickSup contains too many champion ids"},
      {"id 0 in autoBanTop",
       [](AuxConfig& c) {
         c.auto_ban_top = {1, 0};
       },
       "autoBanTop contains an invalid champion id"},
      {"lists checked one after the other",
       [](AuxConfig& c) {
         // Two lists are wrong at once. The invalid id in the earlier list wins over the excess
         // length of the later one, so a list is checked completely before the next is looked at.
         c.auto_pick_jug = {100001};
         c.auto_ban_default = ChampionIds(65, 1);
       },
       "autoPickJug contains an invalid champion id"},
      {"ban delay before name",
       [](AuxConfig& c) {
         c.auto_ban_delay = 30;
         c.lobby_name = std::string(70, 'n');
       },
       "autoBanDelay must be between 0 and 25"},
  };
  for (const auto& c : cases) {
    // A fresh default per case keeps one edit from leaking into the next.
    AuxConfig config;
    c.edit(config);
    auto r = config.validate();
    EXPECT_EQ(r ? std::string() : r.error(), c.want_error) << c.name;
  }
}

}  // namespace
}  // namespace vorn::lcu::config
