// The SDK's symmetric path against raw EVP on the same 1 MiB buffer: the
// wrappers' checks and copies should cost nothing next to the cipher.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/rsa.h>

#include <vector>

#include "security/device/skf/qzca.h"
#include "security/crypto/rsa_split.h"
#include "security/crypto/sm2_split.h"
#include "security/device/skf/xq_symm.h"

namespace {

constexpr int kSize = 1 << 20;
const std::vector<unsigned char> kInput(kSize, 0x5A);
const unsigned char kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const unsigned char kIv[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

void BM_XQ_SymmCompute(benchmark::State& state, int alg) {
  std::vector<unsigned char> out(kSize + 16);
  for (auto _ : state) {
    int n = static_cast<int>(out.size());
    if (XQ_SymmCompute(alg, kKey, 16, kIv, 1, kInput.data(), kSize, out.data(), &n) != 0)
      state.SkipWithError("cipher failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_RawEvp(benchmark::State& state, const EVP_CIPHER* cipher, int ivLen) {
  std::vector<unsigned char> out(kSize + 32);
  for (auto _ : state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, tail = 0;
    EVP_EncryptInit_ex(ctx, cipher, nullptr, nullptr, nullptr);
    if (ivLen == 12) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, kKey, kIv);
    EVP_EncryptUpdate(ctx, out.data(), &n, kInput.data(), kSize);
    EVP_EncryptFinal_ex(ctx, out.data() + n, &tail);
    if (ivLen == 12) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + kSize);
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_XQ_SymmCompute_ex_Gcm(benchmark::State& state) {
  std::vector<unsigned char> out(kSize + 16);
  for (auto _ : state) {
    int n = static_cast<int>(out.size());
    if (qzca::XQ_SymmCompute_ex(0x1406, 1, kKey, 32, kIv, 12, nullptr, 0, kInput.data(), kSize,
                                out.data(), &n) != 0)
      state.SkipWithError("cipher failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

// Two-share signing against OpenSSL's whole-key SM2 signing of the same digest.
void BM_Sm2SplitSign(benchmark::State& state) {
  unsigned char x[32], y[32], d[32], d1[32], d2[32], e[32] = {1}, r[32], s[32];
  int l = 0;
  qzca::sm2_genSplitKeypair(x, &l, y, &l, d, &l, d1, &l, d2, &l);
  for (auto _ : state) {
    qzca::sm2_SplitSign(e, 32, d1, 32, d2, 32, r, &l, s, &l);
    benchmark::DoNotOptimize(r);
  }
}

void BM_EvpSm2Sign(benchmark::State& state) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2");
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  EVP_PKEY_sign_init(ctx);
  const unsigned char e[32] = {1};
  unsigned char sig[80];
  for (auto _ : state) {
    size_t n = sizeof sig;
    EVP_PKEY_sign(ctx, sig, &n, e, 32);
    benchmark::DoNotOptimize(sig);
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
}

// Two-share RSA-2048 signing (two full exponentiations, no CRT) against
// OpenSSL's CRT signing with the same key.
void BM_RsaSplitSign(benchmark::State& state) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  unsigned char n[256], d1[256], d2[256], sig[256];
  BIGNUM* bn = nullptr;
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &bn);
  BN_bn2bin(bn, n);
  BN_free(bn);
  int l1 = 0, l2 = 0;
  qzca::rsa_split_PrivateKey(2048, key, d1, &l1, d2, &l2);
  const unsigned char msg[32] = {1};
  for (auto _ : state) {
    int len = sizeof sig;
    qzca::rsa_splite_sign(672, msg, 32, n, 256, d1, l1, d2, l2, sig, &len);
    benchmark::DoNotOptimize(sig);
  }
  EVP_PKEY_free(key);
}

void BM_EvpRsaSign(benchmark::State& state) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  EVP_PKEY_sign_init(ctx);
  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
  EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256());
  const unsigned char h[32] = {1};
  unsigned char sig[256];
  for (auto _ : state) {
    size_t len = sizeof sig;
    EVP_PKEY_sign(ctx, sig, &len, h, 32);
    benchmark::DoNotOptimize(sig);
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
}

BENCHMARK(BM_Sm2SplitSign);
BENCHMARK(BM_EvpSm2Sign);
BENCHMARK(BM_RsaSplitSign);
BENCHMARK(BM_EvpRsaSign);
BENCHMARK_CAPTURE(BM_XQ_SymmCompute, sm4_cbc, 0x0402);
BENCHMARK_CAPTURE(BM_RawEvp, sm4_cbc, EVP_sm4_cbc(), 16);
BENCHMARK_CAPTURE(BM_XQ_SymmCompute, aes_128_cbc, 0x1402);
BENCHMARK_CAPTURE(BM_RawEvp, aes_128_cbc, EVP_aes_128_cbc(), 16);
BENCHMARK(BM_XQ_SymmCompute_ex_Gcm);
BENCHMARK_CAPTURE(BM_RawEvp, aes_256_gcm, EVP_aes_256_gcm(), 12);

}  // namespace
