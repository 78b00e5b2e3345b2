#include "platform/secret_store.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "util/files.h"
#include "util/result.h"
#include "util/write_atomic.h"

namespace vorn::platform::secret_store {
namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::string_view kFileBackend = "file";
constexpr std::string_view kKeyringBackend = "keyring";

using Key = std::array<unsigned char, kKeyBytes>;
using Bytes = std::vector<unsigned char>;

std::string base64_encode(const Bytes& in) {
  std::string out(4 * ((in.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), in.data(),
                          static_cast<int>(in.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

std::optional<Bytes> base64_decode(std::string_view in) {
  if (in.size() % 4 != 0) return std::nullopt;
  Bytes out(in.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  if (n < 0) return std::nullopt;
  std::size_t pad = 0;
  if (!in.empty() && in.back() == '=') ++pad;
  if (in.size() > 1 && in[in.size() - 2] == '=') ++pad;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

// ---- the key file ----------------------------------------------------------

// The key file counts only when it is a regular file of the key's size that only
// this user can reach; a link, a FIFO (opened without waiting for a writer), a
// file of another owner or one open to the group or others is refused with a text
// that says which, so it reads like a missing key.
Result<Key> read_key_file(const std::filesystem::path& file) {
  const std::string name = kKeyFileName;
  const auto ours_alone = [&](const struct stat& st) -> Result<void> {
    if (st.st_uid != ::geteuid())
      return std::unexpected(fmt::format("{} belongs to another user (uid {})", name, st.st_uid));
    if ((st.st_mode & 077) != 0)
      return std::unexpected(
          fmt::format("{} is open to the group or others (mode {:04o})", name, st.st_mode & 07777));
    if (st.st_size != static_cast<off_t>(kKeyBytes))
      return std::unexpected(
          fmt::format("{} holds {} bytes, not a {}-byte key", name, st.st_size, kKeyBytes));
    return {};
  };
  VORN_TRY(read, util::read_regular_file(file, {.follow_links = false, .check = ours_alone}));
  if (!read) return std::unexpected(util::os_error_text(ENOENT));
  Key key{};
  const bool whole = read->size() == key.size();
  if (whole) std::copy(read->begin(), read->end(), key.begin());
  OPENSSL_cleanse(read->data(), read->size());
  if (!whole) return std::unexpected(name + " is damaged");
  return key;
}

// Creates the key file once, through the writer (util/write_atomic.h): the key
// goes to a temporary file of its own, synced, and is linked into place, so two
// processes never see a half-written key and the first one to link wins. A
// writer killed before the link leaves its temporary, which this call sweeps
// as every write sweeps its target's, with the ".secret.key.XXXXXX" of earlier
// versions: once an hour old, every use of the key looks.
Result<Key> file_key(const std::filesystem::path& data_dir, bool create) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const auto file = data_dir / kKeyFileName;
  util::remove_stale_leftovers(file, /*mkstemp_names=*/true);
  if (auto key = read_key_file(file); key || !create) return key;
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
    return std::unexpected(std::string("no random bytes for a secret key"));
  const auto written = util::write_atomic_detailed(
      file, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()),
      {.mode = 0600, .keep_existing = true});
  if (!written && written.error().existed) return read_key_file(file);  // another process's key
  // Only the folder's sync failed: the key is in place and in use from now on.
  if (!written && !written.error().replaced) return std::unexpected(written.error().text);
  return key;
}

// ---- the Secret Service ----------------------------------------------------

const SecretSchema* key_schema() {
  static const SecretSchema schema = {
      "local.quor.app.SecretKey",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

constexpr const char* kKeyPurpose = "settings-key";

std::string take_error(GError* error) {
  std::string text = error && error->message ? error->message : "Secret Service failed";
  if (error) g_error_free(error);
  return text;
}

// Whether the session bus has a Secret Service right now. Asks the bus with a
// short time-out so that a missing or stuck bus never holds the caller long.
bool keyring_answers() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    take_error(error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 500, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    take_error(error);
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

Result<Key> keyring_key(bool create) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (!keyring_answers())
    return std::unexpected(std::string("no Secret Service on the session bus"));
  GError* error = nullptr;
  gchar* found =
      secret_password_lookup_sync(key_schema(), nullptr, &error, "purpose", kKeyPurpose, nullptr);
  if (error) return std::unexpected(take_error(error));
  if (found) {
    auto bytes = base64_decode(found);
    secret_password_free(found);
    if (!bytes || bytes->size() != kKeyBytes)
      return std::unexpected(std::string("the Secret Service holds a damaged key"));
    Key key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
  }
  if (!create) return std::unexpected(std::string("the Secret Service holds no key"));
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
    return std::unexpected(std::string("no random bytes for a secret key"));
  std::string text = base64_encode(Bytes(key.begin(), key.end()));
  gboolean stored =
      secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, "VORN settings key",
                                 text.c_str(), nullptr, &error, "purpose", kKeyPurpose, nullptr);
  if (!stored) return std::unexpected(take_error(error));
  return key;
}

// ---- AES-256-GCM -----------------------------------------------------------

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Result<Bytes> seal(const Key& key, std::string_view plain) {
  Bytes out(kNonceBytes + plain.size() + kTagBytes);
  if (RAND_bytes(out.data(), kNonceBytes) != 1)
    return std::unexpected(std::string("no random bytes for a nonce"));
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  bool ok =
      ctx &&
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), out.data() + kNonceBytes, &len,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceBytes + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                          out.data() + kNonceBytes + plain.size()) == 1;
  if (!ok) return std::unexpected(std::string("encryption failed"));
  return out;
}

Result<std::string> open_sealed(const Key& key, Bytes in) {
  if (in.size() < kNonceBytes + kTagBytes)
    return std::unexpected(std::string("the protected value is too short"));
  const std::size_t body = in.size() - kNonceBytes - kTagBytes;
  std::string plain(body, '\0');
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), in.data()) == 1 &&
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                              in.data() + kNonceBytes, static_cast<int>(body)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes,
                                in.data() + kNonceBytes + body) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len,
                                &len) == 1;
  if (!ok) return std::unexpected(std::string("the protected value does not match its key"));
  return plain;
}

std::string_view chosen_backend() {
  const char* env = std::getenv("VORN_SECRET_BACKEND");
  if (env && std::string_view(env) == kFileBackend) return kFileBackend;
  if (env && std::string_view(env) == kKeyringBackend) return kKeyringBackend;
  return keyring_answers() ? kKeyringBackend : kFileBackend;
}

}  // namespace

bool is_protected(std::string_view stored) {
  return stored.starts_with(kProtectedMarker);
}

Result<std::string> protect(const std::filesystem::path& data_dir, std::string_view plain) {
  if (plain.empty()) return std::string();
  auto backend = chosen_backend();
  auto key = backend == kKeyringBackend ? keyring_key(true) : file_key(data_dir, true);
  if (!key && backend == kKeyringBackend && !std::getenv("VORN_SECRET_BACKEND")) {
    backend = kFileBackend;  // the keyring answered but refused: keep the key in the file
    key = file_key(data_dir, true);
  }
  if (!key) return std::unexpected("cannot protect lobbyPassword: " + key.error());
  auto sealed = seal(*key, plain);
  if (!sealed) return std::unexpected("cannot protect lobbyPassword: " + sealed.error());
  return std::string(kProtectedMarker) + std::string(backend) + ":" + base64_encode(*sealed);
}

Result<std::string> unprotect(const std::filesystem::path& data_dir, std::string_view stored) {
  if (!is_protected(stored)) return std::string(stored);
  auto rest = stored.substr(kProtectedMarker.size());
  auto colon = rest.find(':');
  if (colon == std::string_view::npos)
    return std::unexpected(std::string("unknown protected form"));
  auto backend = rest.substr(0, colon);
  auto sealed = base64_decode(rest.substr(colon + 1));
  if (!sealed) return std::unexpected(std::string("the protected value is not Base64"));
  Result<Key> key = std::unexpected(std::string("unknown protected form"));
  if (backend == kFileBackend)
    key = file_key(data_dir, false);
  else if (backend == kKeyringBackend)
    key = keyring_key(false);
  VORN_TRY(found, std::move(key));
  return open_sealed(found, std::move(*sealed));
}

}  // namespace vorn::platform::secret_store
