/*
 * Wraps the mbed TLS digests and single DES, and the kernel's random source, as calls that keep no
 * state between them. Encryption pads to whole 8-byte blocks before running the cipher. Decryption
 * refuses partial blocks, runs the cipher and passes the result through unpad, so bad input comes
 * back as an error Result. The random integers are all built on randomBytes.
 */
#include "platform/foundation/Crypto.h"

#include <mbedtls/des.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

const unsigned char* uc(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
std::string_view sv(const Bytes& b) {
    return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

Bytes pad(const Bytes& plain) {
    Bytes out = plain;
    // From 1 to 8, never 0: 5 bytes gain three bytes of 3, and 8 bytes gain a whole block of 8s.
    // As padding is present even on full blocks, unpad can read the last byte as a count without
    // guessing.
    size_t n = 8 - plain.size() % 8;
    out.insert(out.end(), n, static_cast<uint8_t>(n));
    return out;
}

Result<Bytes> unpad(Bytes b) {
    if (b.empty()) return Status::Error("DES: no data");
    uint8_t n = b.back();
    // The size test also keeps b.size() - n below from wrapping round.
    if (n == 0 || n > 8 || n > b.size()) return Status::Error("DES: bad padding");
    for (size_t i = b.size() - n; i < b.size(); ++i) {
        if (b[i] != n) return Status::Error("DES: bad padding");
    }
    b.resize(b.size() - n);
    return b;
}

// DES uses its round keys in opposite order for the two directions, so the flag must match the
// operation that follows. The destructor releases the context on each return path.
struct DesCtx {
    mbedtls_des_context ctx;
    DesCtx(const Crypto::DesKey& key, bool encrypt) {
        mbedtls_des_init(&ctx);
        if (encrypt) {
            mbedtls_des_setkey_enc(&ctx, key.data());
        } else {
            mbedtls_des_setkey_dec(&ctx, key.data());
        }
    }
    ~DesCtx() { mbedtls_des_free(&ctx); }
};

}  // namespace

Bytes Crypto::md5(std::string_view bytes) {
    Bytes out(16);
    mbedtls_md5_ret(uc(bytes), bytes.size(), out.data());
    return out;
}

Bytes Crypto::md5(const Bytes& bytes) {
    return md5(sv(bytes));
}

std::string Crypto::md5Hex(std::string_view bytes) {
    return hex(md5(bytes));
}

Bytes Crypto::sha1(std::string_view bytes) {
    Bytes out(20);
    mbedtls_sha1_ret(uc(bytes), bytes.size(), out.data());
    return out;
}

Bytes Crypto::sha1(const Bytes& bytes) {
    return sha1(sv(bytes));
}

std::string Crypto::sha1Hex(std::string_view bytes) {
    return hex(sha1(bytes));
}

std::string Crypto::hex(const Bytes& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

Crypto::DesKey Crypto::desKey(std::string_view keyText) {
    // Zeroed first because the copy may fill only part: "short" sets bytes 0 to 4 and leaves 5 to
    // 7 at zero.
    DesKey k{};
    std::memcpy(k.data(), keyText.data(), std::min<size_t>(8, keyText.size()));
    return k;
}

Bytes Crypto::desEcbEncrypt(const Bytes& plain, const DesKey& key) {
    DesCtx c(key, true);
    Bytes in = pad(plain);
    Bytes out(in.size());
    for (size_t i = 0; i < in.size(); i += 8) mbedtls_des_crypt_ecb(&c.ctx, &in[i], &out[i]);
    return out;
}

Result<Bytes> Crypto::desEcbDecrypt(const Bytes& cipher, const DesKey& key) {
    if (cipher.empty() || cipher.size() % 8 != 0) return Status::Error("DES: not whole blocks");
    DesCtx c(key, false);
    Bytes out(cipher.size());
    for (size_t i = 0; i < cipher.size(); i += 8)
        mbedtls_des_crypt_ecb(&c.ctx, &cipher[i], &out[i]);
    return unpad(std::move(out));
}

Bytes Crypto::desCbcEncrypt(const Bytes& plain, const DesKey& key, const DesIv& iv) {
    DesCtx c(key, true);
    Bytes in = pad(plain);
    Bytes out(in.size());
    // mbed TLS updates the IV buffer as it chains blocks, so it gets a copy and the caller's iv
    // can be used again.
    DesIv v = iv;
    mbedtls_des_crypt_cbc(&c.ctx, MBEDTLS_DES_ENCRYPT, in.size(), v.data(), in.data(), out.data());
    return out;
}

Result<Bytes> Crypto::desCbcDecrypt(const Bytes& cipher, const DesKey& key, const DesIv& iv) {
    if (cipher.empty() || cipher.size() % 8 != 0) return Status::Error("DES: not whole blocks");
    DesCtx c(key, false);
    Bytes out(cipher.size());
    DesIv v = iv;
    mbedtls_des_crypt_cbc(&c.ctx, MBEDTLS_DES_DECRYPT, cipher.size(), v.data(), cipher.data(),
                          out.data());
    return unpad(std::move(out));
}

Bytes Crypto::randomBytes(size_t n) {
    Bytes out(n);
    size_t got = 0;
    while (got < n) {
        // getrandom may deliver fewer bytes than asked, so each pass continues at got; a call
        // interrupted by a signal is simply repeated.
        ssize_t r = ::getrandom(out.data() + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            std::abort();  // no kernel randomness: nothing safe to fall back on
        }
        got += static_cast<size_t>(r);
    }
    return out;
}

std::uint32_t Crypto::randomUInt32() {
    Bytes b = randomBytes(4);
    // Widened before shifting, since a first byte of 128 or more shifted by 24 does not fit a
    // signed int.
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

std::uint32_t Crypto::randomUniform(std::uint32_t upperBound) {
    if (upperBound < 2) return 0;
    // Unsigned negation makes this 2^32 mod upperBound. For 7 it is 4: draws 0 to 3 are rejected,
    // leaving 4294967292 values, an exact multiple of 7, so each remainder is equally likely. A
    // plain modulo would favour the small ones.
    std::uint32_t min = static_cast<std::uint32_t>(-upperBound) % upperBound;
    for (;;) {
        std::uint32_t r = randomUInt32();
        if (r >= min) return r % upperBound;
    }
}

}  // namespace platform
