#include "support/test_certs.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace vorn::testing {
namespace {

template <class T, void (*F)(T*)>
struct Free {
  void operator()(T* p) const { F(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Free<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

const EVP_MD* md_of(Digest d) {
  return d == Digest::Sha1 ? EVP_sha1() : EVP_sha256();
}

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(n));
}

std::string key_pem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "write key");
  return bio_text(bio.get());
}

std::string cert_pem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_X509(bio.get(), cert) == 1, "write cert");
  return bio_text(bio.get());
}

Key read_key(const std::string& pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  check(key != nullptr, "read key");
  return key;
}

Cert read_cert(const std::string& pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  check(cert != nullptr, "read cert");
  return cert;
}

Cert new_cert(EVP_PKEY* key, const std::string& cn, long serial) {
  Cert cert(X509_new());
  check(cert != nullptr, "new cert");
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * 365);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  return cert;
}

long next_serial() {
  static long serial = 1000;
  return ++serial;
}

}  // namespace

TestCert make_test_root(const std::string& common_name, Digest digest) {
  Key key(EVP_RSA_gen(2048));
  check(key != nullptr, "key generation");
  Cert cert = new_cert(key.get(), common_name, next_serial());
  X509_set_version(cert.get(), X509_VERSION_1);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
  check(X509_sign(cert.get(), key.get(), md_of(digest)) > 0, "sign root");
  return TestCert{cert_pem(cert.get()), key_pem(key.get())};
}

TestCert make_server_cert(const TestCert& issuer, Digest digest) {
  Key issuer_key = read_key(issuer.key_pem);
  Cert issuer_cert = read_cert(issuer.cert_pem);
  Key key(EVP_RSA_gen(2048));
  check(key != nullptr, "key generation");
  Cert cert = new_cert(key.get(), "127.0.0.1", next_serial());
  X509_set_version(cert.get(), X509_VERSION_3);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer_cert.get()));
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer_cert.get(), cert.get(), nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:FALSE"},
                            std::pair{NID_ext_key_usage, "serverAuth"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  check(X509_sign(cert.get(), issuer_key.get(), md_of(digest)) > 0, "sign leaf");
  return TestCert{cert_pem(cert.get()), key_pem(key.get())};
}

void write_text_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  check(static_cast<bool>(out), "write file");
}

bool use_server_cert(SSL_CTX& ctx, const TestCert& cert) {
  SSL_CTX_set_security_level(&ctx, 0);
  try {
    Cert x = read_cert(cert.cert_pem);
    Key k = read_key(cert.key_pem);
    return SSL_CTX_use_certificate(&ctx, x.get()) == 1 &&
           SSL_CTX_use_PrivateKey(&ctx, k.get()) == 1 && SSL_CTX_check_private_key(&ctx) == 1;
  } catch (const std::exception&) {
    return false;
  }
}

const TestPki& test_pki() {
  static const TestPki pki = [] {
    TestPki p;
    p.root = make_test_root("VORN Test Root");
    p.other_root = make_test_root("Unrelated Test Root");
    p.leaf_sha256 = make_server_cert(p.root, Digest::Sha256);
    p.leaf_sha1 = make_server_cert(p.root, Digest::Sha1);
    p.other_leaf = make_server_cert(p.other_root, Digest::Sha256);
    return p;
  }();
  return pki;
}

}  // namespace vorn::testing
