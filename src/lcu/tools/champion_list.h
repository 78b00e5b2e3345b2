#pragma once
// list_champions: the champion summary (fresh cache, else the mirror, else the
// old cache of any age, else the champions table) with the lanes merged in,
// written into the champions table on every success.
#include <vector>

#include "lcu/career_store.h"
#include "lcu/tools/catalog_call.h"
#include "lcu/tools/champions.h"

namespace vorn::lcu::tools {

Result<std::vector<ChampionEntry>> list_champions(const CatalogCall& call,
                                                  career_store::CareerStore& store);

// The lanes: a fresh, readable position file, else the script on the mirror.
// The error text of any failure; an old position file is never a fallback.
Result<PositionMap> load_positions(const CatalogCall& call);

}  // namespace vorn::lcu::tools
