#pragma once
// Small mirror documents shared by the catalogue tests: two champions with
// lanes in the script's payload (and an entry without a valid id), one item,
// one summoner spell.
#include <string>

namespace vorn::lcu::tools::fixtures {

inline const std::string kSummary =
    R"([ {"name":"阿狸","id":103,"alias":"Ahri"}, {"id":22,"alias":"Ashe","name":"艾希"}, {"id":0} ])";
inline const std::string kScript =
    "(function(){var "
    "d=JSON.parse('{\"TOP\":{\"22\":0.1},\"SUPPORT\":{\"22\":0.2,\"103\":0.4}}');})";
inline const std::string kItems =
    R"([{"name":"长剑","iconPath":"/lol-game-data/assets/ASSETS/Items/Icons2D/1036.png","id":1036}])";
inline const std::string kSpells =
    R"([{"id":4,"name":"闪现","iconPath":"/lol-game-data/assets/DATA/Spells/Icons2D/Flash.png"}])";

}  // namespace vorn::lcu::tools::fixtures
