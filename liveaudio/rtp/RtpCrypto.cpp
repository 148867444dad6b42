/*
 * Wraps mbed TLS for the handshake: digests, one random generator shared by the process, the
 * password proof and the key agreement. The generator also feeds the key agreement through
 * RtpRandomCallback. An agreement is created with its public value ready, ComputeShared then
 * combines it with the peer's value, and RtpKeyMaterial turns the result into 64 bytes.
 */
#include "liveaudio/rtp/RtpCrypto.h"

#include <mbedtls/bignum.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/dhm.h>
#include <mbedtls/entropy.h>
#include <mbedtls/md.h>
#include <mbedtls/sha1.h>

#include <cstdio>
#include <cstring>

#include "BuildSettings.h"
#include "liveaudio/transport/ProThreadMutex.h"

namespace {

// The mutex covers the flags and both contexts. The generator keeps a pointer to the entropy
// context for reseeding, so the two must live equally long.
struct RandomSource {
    CProThreadMutex mutex;
    bool seeded = false;
    bool failed = false;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
};

RandomSource& Source() {
    // Lives for the process; never destroyed so late users stay safe.
    static RandomSource* source = new RandomSource;
    return *source;
}

}  // namespace

void RtpSha1(const void* data, size_t size, uint8_t digest[20]) {
    mbedtls_sha1_ret(static_cast<const unsigned char*>(data), size, digest);
}

void RtpHmacSha1(const void* key, size_t keySize, const void* data, size_t size,
                 uint8_t digest[20]) {
    mbedtls_md_hmac(mbedtls_md_info_from_type(MBEDTLS_MD_SHA1),
                    static_cast<const unsigned char*>(key), keySize,
                    static_cast<const unsigned char*>(data), size, digest);
}

// Seeds on first use and holds the lock for the whole request. On false, the buffer may already be
// partly filled.
bool RtpRandomBytes(void* buffer, size_t size) {
    if (buffer == nullptr) return false;
    RandomSource& s = Source();
    CProThreadMutexGuard guard(s.mutex);
    if (!s.seeded) {
        if (s.failed) return false;
        mbedtls_entropy_init(&s.entropy);
        mbedtls_ctr_drbg_init(&s.drbg);
        static const char kPersonal[] = "liveaudio-rtp";
        if (mbedtls_ctr_drbg_seed(&s.drbg, mbedtls_entropy_func, &s.entropy,
                                  reinterpret_cast<const unsigned char*>(kPersonal),
                                  sizeof(kPersonal) - 1) != 0) {
            mbedtls_ctr_drbg_free(&s.drbg);
            mbedtls_entropy_free(&s.entropy);
            // Failure is remembered: both contexts are freed here, so later calls return false
            // without trying to seed again.
            s.failed = true;
            return false;
        }
        s.seeded = true;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // The library refuses larger single requests, so long ones are split. With a limit of
        // 1024, 2500 bytes are fetched as 1024, 1024 and 452.
        size_t chunk = size < MBEDTLS_CTR_DRBG_MAX_REQUEST ? size : MBEDTLS_CTR_DRBG_MAX_REQUEST;
        if (mbedtls_ctr_drbg_random(&s.drbg, out, chunk) != 0) return false;
        out += chunk;
        size -= chunk;
    }
    return true;
}

// Translates the bool into the library's convention, where 0 is success and another value aborts
// the calling operation.
int RtpRandomCallback(void*, unsigned char* output, size_t size) {
    return RtpRandomBytes(output, size) ? 0 : MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED;
}

void RtpPasswordProof(const char* password, uint32_t nonce, uint8_t digest[20]) {
    const char* pw = password != nullptr ? password : "";
    size_t pwLen = std::strlen(pw);
    // The largest nonce, 4294967295, needs ten digits and a terminator, so 16 bytes always suffice
    // and n is the full length.
    char number[16];
    int n = std::snprintf(number, sizeof(number), "%u", nonce);
    mbedtls_sha1_context ctx;
    mbedtls_sha1_init(&ctx);
    mbedtls_sha1_starts_ret(&ctx);
    mbedtls_sha1_update_ret(&ctx, reinterpret_cast<const unsigned char*>(pw), pwLen);
    mbedtls_sha1_update_ret(&ctx, reinterpret_cast<const unsigned char*>(number), size_t(n));
    mbedtls_sha1_finish_ret(&ctx, digest);
    mbedtls_sha1_free(&ctx);
}

struct CRtpKeyAgreement::Impl {
    mbedtls_dhm_context dhm;
};

CRtpKeyAgreement::CRtpKeyAgreement() : m_impl(new Impl) {
    // Initialising at once lets the destructor free the context on each early exit of CreateWith.
    mbedtls_dhm_init(&m_impl->dhm);
}

CRtpKeyAgreement::~CRtpKeyAgreement() {
    mbedtls_dhm_free(&m_impl->dhm);
    delete m_impl;
}

CRtpKeyAgreement* CRtpKeyAgreement::Create() {
    return CreateWith(FL_LIVEAUDIO_DH_PRIME, "4");
}

// The caller owns the returned object. The prime must be exactly 128 bytes long, because the
// public and shared buffers have that fixed size.
CRtpKeyAgreement* CRtpKeyAgreement::CreateWith(const char* primeHex, const char* generatorHex) {
    if (primeHex == nullptr || generatorHex == nullptr) return nullptr;
    auto* ka = new CRtpKeyAgreement;
    mbedtls_dhm_context& d = ka->m_impl->dhm;
    if (mbedtls_mpi_read_string(&d.P, 16, primeHex) != 0 ||
        mbedtls_mpi_read_string(&d.G, 16, generatorHex) != 0 ||
        mbedtls_mpi_size(&d.P) != kValueSize) {
        delete ka;
        return nullptr;
    }
    // P and G were read directly into the context, so its length must be set by hand; the library
    // checks value sizes against it.
    d.len = mbedtls_mpi_size(&d.P);
    // A private value of 256 random bytes; the library keeps it below P.
    if (mbedtls_dhm_make_public(&d, 256, ka->m_public, kValueSize, RtpRandomCallback, nullptr) !=
        0) {
        delete ka;
        return nullptr;
    }
    return ka;
}

// Size and buffer are cleared first, so a failed call leaves size 0 and a zeroed buffer. The
// shared value is written from the start of the buffer, with any unused bytes at the end.
bool CRtpKeyAgreement::ComputeShared(const uint8_t peerPublic[kValueSize],
                                     uint8_t shared[kValueSize], size_t& size) {
    size = 0;
    std::memset(shared, 0, kValueSize);
    mbedtls_dhm_context& d = m_impl->dhm;
    if (mbedtls_dhm_read_public(&d, peerPublic, kValueSize) != 0) return false;
    size_t n = 0;
    if (mbedtls_dhm_calc_secret(&d, shared, kValueSize, &n, RtpRandomCallback, nullptr) != 0) {
        // Clears whatever the failed calculation may have written.
        std::memset(shared, 0, kValueSize);
        return false;
    }
    size = n;
    return true;
}

void RtpKeyMaterial(const uint8_t shared[CRtpKeyAgreement::kValueSize], size_t sharedSize,
                    uint8_t material[64]) {
    // The copy must come first: the digest then overwrites bytes 0 to 19, and bytes 20 to 63
    // remain from the shared value. The two buffers must not overlap.
    std::memcpy(material, shared, 64);
    RtpSha1(shared, sharedSize, material);
}
