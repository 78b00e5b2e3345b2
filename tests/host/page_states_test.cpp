#include "host/page_states.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorn::host {
namespace {

// One page's life: states handed (true: delivered) and its reloads.
TEST(PageStates, AStateReachesThePageOnlyWhenItIsNewsToIt) {
  struct Step {
    std::optional<std::string> event;  // none: the page loads anew
    std::string text;
    bool delivered;
  };
  const std::vector<Step> steps = {
      {"lcu://status", R"({"connected":false})", true},
      {"lcu://status", R"({"connected":false})", false},
      {"lcu://status", R"({"connected":false})", false},
      // Another event's state is its own.
      {"lcu://game", R"({"connected":false})", true},
      {"lcu://status", R"({"connected":true,"pid":7})", true},
      {"lcu://status", R"({"connected":true,"pid":7})", false},
      // Back to an earlier state: news again.
      {"lcu://status", R"({"connected":false})", true},
      {std::nullopt, "", false},
      {"lcu://status", R"({"connected":false})", true},
      {"lcu://game", R"({"connected":false})", true},
      {"lcu://status", R"({"connected":false})", false},
      // An empty text is a state like any other.
      {"lcu://status", "", true},
      {"lcu://status", "", false},
  };
  PageStates page;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& step = steps[i];
    if (!step.event) {
      page.forget();
      continue;
    }
    EXPECT_EQ(page.hand(*step.event, step.text), step.delivered) << "step " << i;
  }
}

}  // namespace
}  // namespace vorn::host
