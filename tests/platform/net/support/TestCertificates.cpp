/*
 * Makes EC keys and X.509 certificates in memory with OpenSSL and hands them out as PEM text. The
 * authority names itself as issuer and signs its own certificate; Issue makes a fresh key and
 * certificate on each call, copies the authority's subject in as issuer and signs with the
 * authority's key. Both paths run in the same order (key, certificate, issuer name, extensions,
 * signature), because the signature covers the fields set before it. A failure to make a key,
 * build an extension or sign is thrown as std::runtime_error.
 */
#include "tests/platform/net/support/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace testsupport {

namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    Check(key != nullptr, "key");
    return key;
}

// `value` uses OpenSSL's configuration syntax, where a leading "critical," marks the extension
// critical. "hash" is computed from the subject's public key and "keyid" is taken from the
// issuer's subject key identifier, so both must be set beforehand.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, value);
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

X509* NewCertificate(EVP_PKEY* key, const char* commonName, long serial) {
    X509* cert = X509_new();
    // Versions count from zero: 2 means v3, the version that has extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starting an hour back keeps the certificate valid for a clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return cert;
}

QByteArray CertificateText(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // `data` points into the BIO's own memory, so the bytes are copied before the BIO is freed.
    QByteArray text(data, qsizetype(size));
    BIO_free(bio);
    return text;
}

QByteArray KeyText(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted and loads without a passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray text(data, qsizetype(size));
    BIO_free(bio);
    return text;
}

}  // namespace

struct TestAuthority::Impl {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    // Serial 1 is the authority's own, so issued certificates get 2, 3 and so on; mutable because
    // Issue is const.
    mutable long nextSerial = 2;
    ~Impl() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

TestAuthority::TestAuthority() : m_impl(std::make_unique<Impl>()) {
    m_impl->key = NewKey();
    X509* cert = NewCertificate(m_impl->key, "Test Authority", 1);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert, cert, NID_subject_key_identifier, "hash");
    Check(X509_sign(cert, m_impl->key, EVP_sha256()) > 0, "sign authority");
    m_impl->certificate = cert;
}

TestAuthority::~TestAuthority() = default;

QByteArray TestAuthority::CertificatePem() const { return CertificateText(m_impl->certificate); }

TestCertificate TestAuthority::Issue(const QStringList& alternativeNames) const {
    EVP_PKEY* key = NewKey();
    X509* cert = NewCertificate(key, "Test Server", m_impl->nextSerial++);
    X509_set_issuer_name(cert, X509_get_subject_name(m_impl->certificate));
    AddExtension(cert, m_impl->certificate, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, m_impl->certificate, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert, m_impl->certificate, NID_ext_key_usage, "serverAuth");
    AddExtension(cert, m_impl->certificate, NID_subject_key_identifier, "hash");
    AddExtension(cert, m_impl->certificate, NID_authority_key_identifier, "keyid");
    const QByteArray names = alternativeNames.join(QLatin1Char(',')).toLatin1();
    AddExtension(cert, m_impl->certificate, NID_subject_alt_name, names.constData());
    Check(X509_sign(cert, m_impl->key, EVP_sha256()) > 0, "sign server");
    TestCertificate result{CertificateText(cert), KeyText(key)};
    X509_free(cert);
    EVP_PKEY_free(key);
    return result;
}

}  // namespace testsupport
