#include "json/parse.h"

namespace vorn::json {

Result<nlohmann::json> parse(std::string_view text) {
  // Parsing from text, nlohmann gives "0" an unsigned integer and every other
  // integer without a leading minus too, so a signed integer 0 was written "-0".
  static const nlohmann::json::parser_callback_t minus_zero_as_float =
      [](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::value && parsed.is_number_integer() &&
            !parsed.is_number_unsigned() && parsed.get<std::int64_t>() == 0)
          parsed = -0.0;
        return true;
      };
  try {
    return nlohmann::json::parse(text.begin(), text.end(), minus_zero_as_float);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace vorn::json
