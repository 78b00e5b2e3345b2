#pragma once
// The system's error texts as the log and the program's English error texts
// quote them: in English under every locale. The process takes the desktop's
// locale at start (GTK's set-up calls setlocale), and strerror,
// std::error_code::message and std::system_error::what (filesystem_error's too) then
// answer in its language; these read the C locale's messages instead, so that a
// log line reads in one language. Thread rule: any thread.
#include <exception>
#include <string>
#include <system_error>

namespace vorn::util {

// The C locale's text for `errnum`: "No such file or directory".
std::string system_error_text(int errnum);

// The text for `errnum` in the user's language (LC_MESSAGES, LC_ALL or LANG of
// the environment), in UTF-8: for a text shown to a person, never for the log.
std::string user_system_error_text(int errnum);

// The text of `ec`: system_error_text of its value for the system and generic
// categories, the category's own message for any other.
std::string system_error_text(const std::error_code& ec);

// A caught exception's text: for a std::system_error (a filesystem_error, a
// thread that cannot start) its what() with the system's text in English
// ("filesystem error: cannot create directories: Permission denied [/a/b]"),
// for any other what() as it stands.
std::string exception_text(const std::exception& e);

}  // namespace vorn::util
