#include "quic/crypto/ssl_error.h"

#include <gtest/gtest.h>

#include <cstring>

#include "quic/crypto/aead.h"

namespace {

TEST(SslErrorTest, FacadeFailuresAreQueuedAndDrainedInOrder) {
  qssl::ERR_clear_error();
  EXPECT_EQ(qssl::ERR_get_error(), 0u);
  uint8_t key[31] = {};
  qssl::ScopedEVPAEADCtx ctx;
  ASSERT_EQ(qssl::EVP_AEAD_CTX_init(ctx.get(), qssl::EVP_aead_chacha20_poly1305(), key, sizeof(key),
                                    12, nullptr),
            0);
  ASSERT_EQ(qssl::EVP_AEAD_CTX_init(ctx.get(), qssl::EVP_aead_chacha20_poly1305(), key, sizeof(key),
                                    99, nullptr),
            0);
  const std::vector<std::string> texts = qssl::DrainErrors();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("invalid key length"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("error:"), std::string::npos);
  EXPECT_TRUE(qssl::DrainErrors().empty());
}

TEST(SslErrorTest, ErrorStringFitsTheCallersBuffer) {
  qssl::ERR_clear_error();
  uint8_t key[1] = {};
  qssl::ScopedEVPAEADCtx ctx;
  qssl::EVP_AEAD_CTX_init(ctx.get(), qssl::EVP_aead_chacha20_poly1305(), key, 1, 12, nullptr);
  const unsigned long error = qssl::ERR_get_error();
  ASSERT_NE(error, 0u);
  char small[8];
  std::memset(small, 'x', sizeof(small));
  qssl::ERR_error_string_n(error, small, sizeof(small));
  EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
  char full[qssl::kErrorStringBufferSize];
  qssl::ERR_error_string_n(error, full, sizeof(full));
  EXPECT_EQ(std::string(full).rfind("error:", 0), 0u);
  qssl::ERR_error_string_n(error, nullptr, 10);  // tolerated, writes nothing
}

}  // namespace
