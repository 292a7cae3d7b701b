/*
 * Holds one OpenSSL digest context per object. The constructor makes and initialises it, freeing
 * it again if the initialisation throws. Add feeds bytes, Result finishes and starts over, and the
 * destructor frees the context.
 */
#include "journal/Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace {

void Start(EVP_MD_CTX* context)
{
    // A failed initialisation is thrown as std::bad_alloc, like a context that could not be
    // allocated.
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

} // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new())
{
    if (!context_)
        throw std::bad_alloc();
    try {
        Start(context_);
    } catch (...) {
        EVP_MD_CTX_free(context_);
        throw;
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(context_);
}

void Sha256::Add(const char* data, qsizetype size)
{
    if (size > 0)
        EVP_DigestUpdate(context_, data, static_cast<size_t>(size));
}

QByteArray Sha256::Result()
{
    QByteArray digest(32, '\0');
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_, reinterpret_cast<unsigned char*>(digest.data()), &length);
    Start(context_);
    return digest;
}

QByteArray Sha256::Of(const QByteArray& bytes)
{
    Sha256 hash;
    hash.Add(bytes);
    return hash.Result();
}
