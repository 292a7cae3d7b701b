#pragma once
// SHA-256 through OpenSSL's libcrypto (EVP), which uses the processor's SHA
// instructions where it has them: an import's digest of its rows and the
// history's chain, and verify working both out again over a million
// measurements, hash megabytes at a time. The digest is SHA-256's own, the
// same as any other implementation gives (the tests check the chain with
// Python's hashlib). Internal to journal/.

#include <QByteArray>

struct evp_md_ctx_st;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(const char* data, qsizetype size);
    void Add(const QByteArray& bytes) { Add(bytes.constData(), bytes.size()); }
    // The 32 bytes of what was added; the hash starts over after it.
    QByteArray Result();

    static QByteArray Of(const QByteArray& bytes);

private:
    evp_md_ctx_st* context_;
};
