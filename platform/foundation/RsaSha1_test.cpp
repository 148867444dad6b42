#include "platform/foundation/RsaSha1.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(RsaSha1, SignsWhatTheMatchingPublicKeyVerifies) {
    auto pair = RsaSha1::generate(1024);
    ASSERT_TRUE(pair.isOk());
    EXPECT_EQ(pair.value().privatePem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
    auto signature = RsaSha1::sign(pair.value().privatePem, "order");
    ASSERT_TRUE(signature.isOk());
    EXPECT_EQ(signature.value().size(), 128u);
    EXPECT_TRUE(RsaSha1::verify(pair.value().publicPem, "order", signature.value()));
    EXPECT_FALSE(RsaSha1::verify(pair.value().publicPem, "orden", signature.value()));
    EXPECT_TRUE(RsaSha1::sign("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", "x")
                    .isError());
    std::string secret = "key";
    RsaSha1::wipe(secret);
    EXPECT_TRUE(secret.empty());
}

}  // namespace
}  // namespace platform
