#pragma once
// Statistics-site pages made for the structure the Mayhem parsers walk:
// flight chunks in script calls, decoy arrays under the same keys, generated
// rankings of any length. Never copies of real pages.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vorn::modes::aram::mayhem::pages {

// `count` ranking entries, ids from `first_id`, ranks 1.. in reverse page order.
inline std::string ranking_array(int count, int first_id = 1) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back({{"key", "champ-" + std::to_string(first_id + i)},
                    {"name", "英雄" + std::to_string(first_id + i)},
                    {"champion_id", first_id + i},
                    {"rank", count - i},
                    {"tier", 1 + i % 4},
                    {"win_rate", 0.5}});
  }
  return list.dump();
}

// `count` suitability entries, augment ids from 1001, two champions each.
inline std::string suitability_array(int count) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back({{"id", 1001 + i},
                    {"champion_ids",
                     {{{"id", 103}, {"key", "ahri"}, {"name", "阿狸"}},
                      {{"id", 22}, {"key", "ashe"}, {"name", "艾希"}}}}});
  }
  return list.dump();
}

// `count` recommendations with the mode's icon path.
inline std::string recommendation_array(int count) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back(
        {{"id", 1 + i},
         {"key", "aug-" + std::to_string(i)},
         {"name", "海克斯" + std::to_string(i)},
         {"tier", i % 5},
         {"performance", 50.5 + i},
         {"popular", 3},
         {"largeIcon", "https://img.example/aram-augment/" + std::to_string(i) + ".png"}});
  }
  return list.dump();
}

// One HTML page holding `chunks` as flight chunks, in order.
inline std::string page_of(const std::vector<std::string>& chunks) {
  std::string page = "<!DOCTYPE html><html><body><div>[not data]</div>";
  for (const auto& c : chunks)
    page += "<script>self.__next_f.push([1," + nlohmann::json(c).dump() + "])</script>";
  return page + "</body></html>";
}

// The mode page: a decoy "champions" array of 30 first, the real ranking split
// over two chunks, a decoy "data" array, the suitability table.
inline std::string mode_page(int champions = 120, int augments = 25) {
  const std::string ranking = ranking_array(champions, 1);
  // Split between two entries: a seam inside a string would break the literal.
  const auto half = ranking.find("},{", ranking.size() / 2) + 2;
  return page_of({
      R"(1:{"champions":)" + ranking_array(30, 500) + "}",
      R"(2:{"title":"x","champions":)" + ranking.substr(0, half),
      ranking.substr(half) + "}",
      R"(3:{"data":[1,2,3]})",
      R"(4:{"data":)" + suitability_array(augments) + "}",
  });
}

// A champion's augments page: a decoy "data" array without the icon, then the real one.
inline std::string champion_page(int augments = 6) {
  return page_of({
      R"(1:{"data":[{"id":5,"largeIcon":"https://img.example/other/5.png"}]})",
      R"(2:{"data":)" + recommendation_array(augments) + "}",
  });
}

}  // namespace vorn::modes::aram::mayhem::pages
