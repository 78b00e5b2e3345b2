#pragma once
// Certificates made when the tests run: a root like the League client's (an
// old version-1 certificate signed with SHA-1) and server certificates for
// 127.0.0.1 signed by it with SHA-256 or SHA-1.
#include <openssl/ssl.h>

#include <filesystem>
#include <string>

namespace vorn::testing {

enum class Digest { Sha1, Sha256 };

struct TestCert {
  std::string cert_pem;
  std::string key_pem;
};

// A self-signed version-1 root; `digest` signs it.
TestCert make_test_root(const std::string& common_name, Digest digest = Digest::Sha1);

// A leaf for 127.0.0.1 (subject name and IP address name), signed by `issuer`.
TestCert make_server_cert(const TestCert& issuer, Digest digest);

// Writes `text` to `path` (whole file).
void write_text_file(const std::filesystem::path& path, const std::string& text);

// Loads `cert` into a server context at security level 0, so a server can
// present a SHA-1 signed certificate (OpenSSL refuses it by default). Returns
// false on failure.
bool use_server_cert(SSL_CTX& ctx, const TestCert& cert);

// Roots and leaves made once per process (key generation is slow-ish).
struct TestPki {
  TestCert root;         // the trusted test root
  TestCert other_root;   // an unrelated root
  TestCert leaf_sha256;  // 127.0.0.1, signed by root with SHA-256
  TestCert leaf_sha1;    // 127.0.0.1, signed by root with SHA-1
  TestCert other_leaf;   // 127.0.0.1, signed by other_root with SHA-256
};
const TestPki& test_pki();

}  // namespace vorn::testing
