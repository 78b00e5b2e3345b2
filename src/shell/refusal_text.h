#pragma once
// The texts of a start refused beside a running copy, in the person's
// language: the line on standard error (with the commands that help, for a
// person at a terminal) and the desktop notification's body (what to do in
// words: a notification is read away from any terminal). The log keeps the
// English line the single-instance check gives.
#include <string>

#include "shell/script_dialog.h"
#include "shell/single_instance.h"

namespace vorn::shell {

// `english` is SingleInstance::text(): the English line, returned as it stands
// in English.
std::string refusal_line(const SingleInstance::Refusal& refusal, const std::string& english,
                         DialogLanguage language);
std::string refusal_notice(const SingleInstance::Refusal& refusal, DialogLanguage language);

}  // namespace vorn::shell
