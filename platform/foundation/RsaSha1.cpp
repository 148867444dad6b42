#include "platform/foundation/RsaSha1.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace platform {

namespace {

struct RsaBioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct RsaKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct RsaMdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using RsaBioPtr = std::unique_ptr<BIO, RsaBioFree>;
using RsaKeyPtr = std::unique_ptr<EVP_PKEY, RsaKeyFree>;
using RsaMdPtr = std::unique_ptr<EVP_MD_CTX, RsaMdFree>;

RsaBioPtr rsaReadBio(std::string_view text) {
    return RsaBioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

std::string rsaBioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

}  // namespace

Result<Bytes> RsaSha1::sign(std::string_view pemPrivateKey, std::string_view message) {
    auto bio = rsaReadBio(pemPrivateKey);
    if (!bio) return Status::Error("no memory");
    RsaKeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        return Status::Error("the private key does not load");
    RsaMdPtr md(EVP_MD_CTX_new());
    size_t length = 0;
    if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1 ||
        EVP_DigestSignUpdate(md.get(), message.data(), message.size()) != 1 ||
        EVP_DigestSignFinal(md.get(), nullptr, &length) != 1)
        return Status::Error("signing failed");
    Bytes signature(length);
    if (EVP_DigestSignFinal(md.get(), signature.data(), &length) != 1)
        return Status::Error("signing failed");
    signature.resize(length);
    return signature;
}

bool RsaSha1::verify(std::string_view pemPublicKey, std::string_view message,
                     const Bytes& signature) {
    auto bio = rsaReadBio(pemPublicKey);
    if (!bio) return false;
    RsaKeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    RsaMdPtr md(EVP_MD_CTX_new());
    return key && md &&
           EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha1(), nullptr, key.get()) == 1 &&
           EVP_DigestVerifyUpdate(md.get(), message.data(), message.size()) == 1 &&
           EVP_DigestVerifyFinal(md.get(), signature.data(), signature.size()) == 1;
}

Result<RsaSha1::KeyPair> RsaSha1::generate(int bits) {
    RsaKeyPtr key(EVP_RSA_gen(static_cast<unsigned>(bits)));
    if (!key) return Status::Error("key generation failed");
    RsaBioPtr priv(BIO_new(BIO_s_mem()));
    RsaBioPtr pub(BIO_new(BIO_s_mem()));
    if (!priv || !pub ||
        PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
            1 ||
        PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1)
        return Status::Error("key output failed");
    return KeyPair{rsaBioText(priv.get()), rsaBioText(pub.get())};
}

void RsaSha1::wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

}  // namespace platform
