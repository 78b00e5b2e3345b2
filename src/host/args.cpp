#include "host/args.h"

#include <fmt/format.h>

#include "host/args_keys.h"
#include "json/value_read.h"

namespace vorn::host {

namespace {
thread_local std::vector<std::string>* keys_read = nullptr;
}  // namespace

void record_arg_keys(std::vector<std::string>* sink) {
  keys_read = sink;
}

std::string Args::invalid(std::string_view key, std::string_view message) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, message);
}

std::string Args::state_not_managed(std::string_view key) const {
  return fmt::format(
      "state not managed for field `{}` on command `{}`. You must call `.manage()` before using "
      "this command",
      key, command_);
}

Result<const nlohmann::json*> Args::lookup(std::string_view key, bool required) const {
  if (keys_read) keys_read->emplace_back(key);
  if (!object_)
    return std::unexpected(invalid(
        key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes "
                         "payload",
                         command_, key)));
  const nlohmann::json* found = nullptr;
  if (object_->is_object()) {
    auto it = object_->find(std::string(key));
    if (it != object_->end()) found = &*it;
  }
  if (!found && required)
    return std::unexpected(
        invalid(key, fmt::format("command {} missing required key {}", command_, key)));
  if (found && found->is_null() && !required) return nullptr;
  return found;
}

namespace {

template <class T, class F>
Result<T> required(const Args& args, std::string_view key, const Result<const nlohmann::json*>& v,
                   F reader) {
  VORN_TRY(found, v);
  auto r = reader(*found);
  if (!r) return std::unexpected(args.invalid(key, r.error()));
  return *r;
}

template <class T, class F>
Result<std::optional<T>> optional(const Args& args, std::string_view key,
                                  const Result<const nlohmann::json*>& v, F reader) {
  VORN_TRY(found, v);
  if (!found) return std::optional<T>{};
  auto r = reader(*found);
  if (!r) return std::unexpected(args.invalid(key, r.error()));
  return std::optional<T>(*r);
}

}  // namespace

Result<std::string> Args::text(std::string_view key) const {
  return required<std::string>(*this, key, lookup(key, true), json::value::text);
}
Result<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  return optional<std::string>(*this, key, lookup(key, false), json::value::text);
}
Result<std::uint32_t> Args::u32(std::string_view key) const {
  return required<std::uint32_t>(*this, key, lookup(key, true), json::value::u32);
}
Result<std::optional<std::uint32_t>> Args::optional_u32(std::string_view key) const {
  return optional<std::uint32_t>(*this, key, lookup(key, false), json::value::u32);
}
Result<std::int64_t> Args::i64(std::string_view key) const {
  return required<std::int64_t>(*this, key, lookup(key, true), json::value::i64);
}
Result<std::optional<std::int64_t>> Args::optional_i64(std::string_view key) const {
  return optional<std::int64_t>(*this, key, lookup(key, false), json::value::i64);
}
Result<std::uint64_t> Args::u64(std::string_view key) const {
  return required<std::uint64_t>(*this, key, lookup(key, true), json::value::u64);
}
Result<std::optional<std::uint64_t>> Args::optional_u64(std::string_view key) const {
  return optional<std::uint64_t>(*this, key, lookup(key, false), json::value::u64);
}

}  // namespace vorn::host
