// Sealing of link messages (one key block, Poly1305 over the plaintext, then
// the data blocks) next to libsodium's IETF ChaCha20-Poly1305 AEAD.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <vector>

#include "casting/link/session_cipher.h"

namespace {

// Key set-up and clean-up stay outside the loop, so one context carries on from message to message
// and only sealing is timed.
void BM_LinkSeal(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> key(32, 7), nonce(8, 1), data(n, 0x5A), tag(16);
  ssl_chacha_ctx* ctx = ssl_chacha_setup(key.data(), 32, nonce.data());
  for (auto _ : state) {
    // The length goes in as an int; the registered sizes, at most 65536, fit.
    ssl_chacha_encrypt(ctx, data.data(), static_cast<int>(n), tag.data(), 16);
    benchmark::DoNotOptimize(tag.data());
  }
  ssl_chacha_cleanup(ctx);
  // Counts message bytes only, without the 16-byte tag, as the other two benchmarks do, so the
  // rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_LinkOpen(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> key(32, 7), nonce(8, 1), data(n, 0x5A), tag(16);
  ssl_chacha_ctx* ctx = ssl_chacha_setup(key.data(), 32, nonce.data());
  for (auto _ : state) {
    // The tag does not match after the first round; the cost is the same.
    benchmark::DoNotOptimize(ssl_chacha_decrypt(ctx, data.data(), static_cast<int>(n), tag.data()));
  }
  ssl_chacha_cleanup(ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_SodiumIetfAead(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  // The output needs room for the ciphertext and the tag appended to it: 1024 bytes in give 1040
  // out. Being separate from data, it leaves the plaintext the same for every iteration.
  std::vector<uint8_t> key(crypto_aead_chacha20poly1305_ietf_KEYBYTES, 7),
      nonce(crypto_aead_chacha20poly1305_ietf_NPUBBYTES, 1), data(n, 0x5A),
      out(n + crypto_aead_chacha20poly1305_ietf_ABYTES);
  for (auto _ : state) {
    unsigned long long written = 0;
    // No additional data is passed, and the null before the nonce is the secret-nonce argument,
    // which this construction does not use.
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data(), &written, data.data(), n, nullptr, 0,
                                              nullptr, nonce.data(), key.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// All three run at the same two sizes: at 1 KiB the per-message work weighs more, at 64 KiB the
// bulk cipher and Poly1305 dominate.
BENCHMARK(BM_LinkSeal)->Arg(1024)->Arg(64 * 1024);
BENCHMARK(BM_LinkOpen)->Arg(1024)->Arg(64 * 1024);
BENCHMARK(BM_SodiumIetfAead)->Arg(1024)->Arg(64 * 1024);

}  // namespace
