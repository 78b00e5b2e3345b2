#pragma once
// list_champions: the champion summary (fresh cache, else the mirror, else the
// old cache of any age, else the champions table) with the lanes merged in,
// written into the champions table on every success. A mirror that does not
// answer is warned of once while it stays down (lcu/tools/mirror_outage.h).
#include <vector>

#include "lcu/career_store.h"
#include "lcu/tools/catalog_call.h"
#include "lcu/tools/champions.h"
#include "lcu/tools/mirror_outage.h"

namespace vorn::lcu::tools {

Result<std::vector<ChampionEntry>> list_champions(const CatalogCall& call,
                                                  career_store::CareerStore& store);

// The lanes: a fresh, readable position file, else the script on the mirror
// (its request told to `watch`). The error text of any failure; an old
// position file is never a fallback.
Result<PositionMap> load_positions(const CatalogCall& call, OutageWatch& watch);

}  // namespace vorn::lcu::tools
