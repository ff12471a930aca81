#pragma once
// Certificates made in the test run with OpenSSL: a certificate authority of the
// test and server certificates it issues, so that TLS is tested against a real peer
// without any certificate file in the repository.

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace testsupport {

struct TestCertificate {
    QByteArray certificatePem;
    QByteArray privateKeyPem;
};

class TestAuthority {
public:
    // A new authority with its own key and a self-signed certificate valid for a day.
    TestAuthority();
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    // The authority's certificate: what a client must trust.
    QByteArray CertificatePem() const;
    // A server certificate issued by the authority for the subject alternative names
    // ("DNS:localhost", "IP:127.0.0.1").
    TestCertificate Issue(const QStringList& alternativeNames) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace testsupport
