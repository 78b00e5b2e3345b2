#include "util/system_error.h"

#include <locale.h>

#include <cstring>
#include <system_error>

namespace vorn::util {
namespace {

// Made once and kept for the process: strerror_l only reads it.
locale_t c_locale() {
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

}  // namespace

std::string system_error_text(int errnum) {
  if (locale_t c = c_locale()) return ::strerror_l(errnum, c);
  return std::strerror(errnum);  // glibc's C locale object needs no memory: never here
}

std::string user_system_error_text(int errnum) {
  // The user's messages in UTF-8, as GTK takes them: with the C locale's
  // character type the C library writes every Chinese character as "?".
  locale_t locale = ::newlocale(LC_MESSAGES_MASK, "", locale_t{});
  if (!locale) return system_error_text(errnum);
  if (locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale)) locale = utf8;
  std::string text = ::strerror_l(errnum, locale);
  ::freelocale(locale);
  return text;
}

std::string system_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return system_error_text(ec.value());
  return ec.message();
}

std::string exception_text(const std::exception& e) {
  std::string what = e.what();
  const auto* failed = dynamic_cast<const std::system_error*>(&e);
  if (!failed) return what;
  // what() is "WHAT: MESSAGE" (a filesystem_error's "filesystem error: WHAT:
  // MESSAGE [PATH1] [PATH2]"): WHAT is the caller's or the library's own
  // English, only MESSAGE follows the locale.
  const std::string localised = failed->code().message();
  if (auto at = what.find(localised); !localised.empty() && at != std::string::npos)
    what.replace(at, localised.size(), system_error_text(failed->code()));
  return what;
}

}  // namespace vorn::util
