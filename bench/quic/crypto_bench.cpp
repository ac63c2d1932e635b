// Sealing and opening 1200-byte QUIC packets through the crypto facade and
// through the ChaCha20-Poly1305 crypters above it, next to the same work done
// straight on OpenSSL's EVP interface with a kept context.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "quic/crypto/aead.h"
#include "quic/crypto/chacha20_poly1305_decrypter.h"
#include "quic/crypto/chacha20_poly1305_encrypter.h"

namespace {

// Measures sealing and opening of one fixed packet by three routes: the qssl facade, the net
// encrypter and decrypter, and OpenSSL's EVP calls. Packet supplies the key, nonce, header and
// buffers, and each benchmark sets its key up once, outside the timed loop. Sealing benchmarks
// move to a new packet number each pass, while opening benchmarks seal one packet beforehand and
// open it repeatedly. The last group compares variants of the EVP sealing sequence, after first
// checking that each gives the same bytes as RawSeal.
constexpr size_t kPacketSize = 1200;
constexpr size_t kHeaderSize = 22;  // flags, connection id, version, 2-byte packet number...
// Shorter than the 16 bytes Poly1305 produces; the tag is cut to its first 12.
constexpr size_t kTagSize = 12;
// 1200 - 22 - 12 = 1166 bytes of text.
constexpr size_t kPayloadSize = kPacketSize - kHeaderSize - kTagSize;

struct Packet {
  uint8_t key[32];
  uint8_t nonce[12];
  uint8_t header[kHeaderSize];
  std::vector<uint8_t> plain = std::vector<uint8_t>(kPayloadSize);
  std::vector<uint8_t> sealed = std::vector<uint8_t>(kPayloadSize + kTagSize);
  // Room for 1166 + 12 = 1178 bytes, exactly what a seal writes; an open needs only the first
  // 1166.
  std::vector<uint8_t> out = std::vector<uint8_t>(kPayloadSize + kTagSize);

  // Fixed patterns make every run work on the same bytes; the values in plain wrap round after
  // 255.
  Packet() {
    for (size_t i = 0; i < sizeof(key); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < sizeof(nonce); ++i) nonce[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < sizeof(header); ++i) header[i] = static_cast<uint8_t>(0x40 + i);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i);
  }

  // The packet number travels in the last 8 nonce bytes.
  void SetPacketNumber(uint64_t n) { std::memcpy(nonce + 4, &n, 8); }
};

void BM_FacadeSeal(benchmark::State& state) {
  Packet p;
  qssl::ScopedEVPAEADCtx ctx;
  qssl::EVP_AEAD_CTX_init(ctx.get(), qssl::EVP_aead_chacha20_poly1305(), p.key, 32, kTagSize,
                          nullptr);
  uint64_t n = 0;
  for (auto _ : state) {
    // Each packet gets its own nonce, as this cipher requires under one key.
    p.SetPacketNumber(++n);
    size_t len = 0;
    if (!qssl::EVP_AEAD_CTX_seal(ctx.get(), p.out.data(), &len, p.out.size(), p.nonce, 12,
                                 p.plain.data(), p.plain.size(), p.header, kHeaderSize)) {
      state.SkipWithError("seal failed");
      break;
    }
    benchmark::DoNotOptimize(p.out.data());
  }
  // Counts the whole 1200-byte packet, header included, although the header is only authenticated.
  // The other benchmarks here count the same way, so their rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacketSize);
}
BENCHMARK(BM_FacadeSeal);

void BM_FacadeOpen(benchmark::State& state) {
  Packet p;
  qssl::ScopedEVPAEADCtx ctx;
  qssl::EVP_AEAD_CTX_init(ctx.get(), qssl::EVP_aead_chacha20_poly1305(), p.key, 32, kTagSize,
                          nullptr);
  size_t len = 0;
  // Uses the nonce as the constructor left it; the loop below never changes it, so the tag keeps
  // matching.
  qssl::EVP_AEAD_CTX_seal(ctx.get(), p.sealed.data(), &len, p.sealed.size(), p.nonce, 12,
                          p.plain.data(), p.plain.size(), p.header, kHeaderSize);
  for (auto _ : state) {
    if (!qssl::EVP_AEAD_CTX_open(ctx.get(), p.out.data(), &len, p.out.size(), p.nonce, 12,
                                 p.sealed.data(), p.sealed.size(), p.header, kHeaderSize)) {
      state.SkipWithError("open failed");
      break;
    }
    benchmark::DoNotOptimize(p.out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacketSize);
}
BENCHMARK(BM_FacadeOpen);

// The baseline: what a careful direct user of OpenSSL does per packet.
struct RawContext {
  // Fetched once and kept, so that no algorithm lookup falls into the per-packet work. These
  // initialisers run before the constructor body, which needs both.
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  RawContext(const uint8_t* key, int enc) {
    // Sets cipher, key and direction (1 seals, 0 opens) but no nonce. Later calls pass null for
    // cipher and key, which keeps these, and supply only the nonce.
    EVP_CipherInit_ex(ctx, cipher, nullptr, key, nullptr, enc);
  }
  ~RawContext() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
  }
};

// Seals one packet into out, which must hold 1178 bytes. The order matters: nonce, then header as
// additional data (null output), then text, then the final call, after which the tag can be read.
// The text update replaces the header's len of 22 with 1166, so the final call points just past
// the ciphertext, where the tag is then stored. Any failing step stops the chain and returns
// false.
bool RawSeal(EVP_CIPHER_CTX* c, Packet& p, uint8_t* out) {
  int len = 0, tail = 0;
  return EVP_EncryptInit_ex(c, nullptr, nullptr, nullptr, p.nonce) == 1 &&
         EVP_EncryptUpdate(c, nullptr, &len, p.header, kHeaderSize) == 1 &&
         EVP_EncryptUpdate(c, out, &len, p.plain.data(), static_cast<int>(p.plain.size())) == 1 &&
         EVP_EncryptFinal_ex(c, out + len, &tail) == 1 &&
         EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, kTagSize, out + p.plain.size()) == 1;
}

void BM_RawEvpSeal(benchmark::State& state) {
  Packet p;
  RawContext raw(p.key, 1);
  uint64_t n = 0;
  for (auto _ : state) {
    p.SetPacketNumber(++n);
    if (!RawSeal(raw.ctx, p, p.out.data())) {
      state.SkipWithError("seal failed");
      break;
    }
    benchmark::DoNotOptimize(p.out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacketSize);
}
BENCHMARK(BM_RawEvpSeal);

void BM_RawEvpOpen(benchmark::State& state) {
  Packet p;
  RawContext seal(p.key, 1);
  // Sealed on a context of its own, since raw is set up for the opposite direction.
  RawSeal(seal.ctx, p, p.sealed.data());
  RawContext raw(p.key, 0);
  for (auto _ : state) {
    int len = 0, tail = 0;
    EVP_CIPHER_CTX* c = raw.ctx;
    // The expected tag, found after the 1166 ciphertext bytes, has to be in place before the final
    // call, which does the comparison. The text is written to out before that, so only a result of
    // 1 from the final call confirms it.
    const bool ok = EVP_DecryptInit_ex(c, nullptr, nullptr, nullptr, p.nonce) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_TAG, kTagSize,
                                        p.sealed.data() + kPayloadSize) == 1 &&
                    EVP_DecryptUpdate(c, nullptr, &len, p.header, kHeaderSize) == 1 &&
                    EVP_DecryptUpdate(c, p.out.data(), &len, p.sealed.data(), kPayloadSize) == 1 &&
                    EVP_DecryptFinal_ex(c, p.out.data() + len, &tail) == 1;
    if (!ok) {
      state.SkipWithError("open failed");
      break;
    }
    benchmark::DoNotOptimize(p.out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacketSize);
}
BENCHMARK(BM_RawEvpOpen);

// The packet protection layer the framer calls, on top of the facade.
void BM_ChaCha20Poly1305EncryptPacket(benchmark::State& state) {
  Packet p;
  net::ChaCha20Poly1305Encrypter encrypter;
  encrypter.SetKey(base::StringPiece(reinterpret_cast<const char*>(p.key), 32));
  // Only the first 4 nonce bytes are fixed here; the packet number goes in with each EncryptPacket
  // call.
  encrypter.SetNoncePrefix(base::StringPiece(reinterpret_cast<const char*>(p.nonce), 4));
  const base::StringPiece header(reinterpret_cast<const char*>(p.header), kHeaderSize);
  const base::StringPiece plain(reinterpret_cast<const char*>(p.plain.data()), p.plain.size());
  net::QuicPacketNumber n = 0;
  for (auto _ : state) {
    size_t len = 0;
    if (!encrypter.EncryptPacket(net::QUIC_VERSION_39, ++n, header, plain,
                                 reinterpret_cast<char*>(p.out.data()), &len, p.out.size())) {
      state.SkipWithError("encrypt failed");
      break;
    }
    benchmark::DoNotOptimize(p.out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacketSize);
}
BENCHMARK(BM_ChaCha20Poly1305EncryptPacket);

void BM_ChaCha20Poly1305DecryptPacket(benchmark::State& state) {
  Packet p;
  net::ChaCha20Poly1305Encrypter encrypter;
  net::ChaCha20Poly1305Decrypter decrypter;
  const base::StringPiece key(reinterpret_cast<const char*>(p.key), 32);
  const base::StringPiece prefix(reinterpret_cast<const char*>(p.nonce), 4);
  encrypter.SetKey(key);
  encrypter.SetNoncePrefix(prefix);
  decrypter.SetKey(key);
  decrypter.SetNoncePrefix(prefix);
  const base::StringPiece header(reinterpret_cast<const char*>(p.header), kHeaderSize);
  size_t sealed_len = 0;
  // The decrypter must later get the same version, packet number 1 and header, or authentication
  // fails.
  encrypter.EncryptPacket(
      net::QUIC_VERSION_39, 1, header,
      base::StringPiece(reinterpret_cast<const char*>(p.plain.data()), p.plain.size()),
      reinterpret_cast<char*>(p.sealed.data()), &sealed_len, p.sealed.size());
  // Covers just the bytes EncryptPacket reported, not the buffer's capacity.
  const base::StringPiece sealed(reinterpret_cast<const char*>(p.sealed.data()), sealed_len);
  for (auto _ : state) {
    size_t len = 0;
    if (!decrypter.DecryptPacket(net::QUIC_VERSION_39, 1, header, sealed,
                                 reinterpret_cast<char*>(p.out.data()), &len, p.out.size())) {
      state.SkipWithError("decrypt failed");
      break;
    }
    benchmark::DoNotOptimize(p.out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacketSize);
}
BENCHMARK(BM_ChaCha20Poly1305DecryptPacket);

}  // namespace

namespace {

// Ways of sealing on a kept, keyed context, side by side: re-initialising with the nonce alone
// through EVP_CipherInit_ex2 instead of EVP_EncryptInit_ex, and the AAD and text through
// EVP_Cipher instead of EVP_EncryptUpdate (EVP_Cipher cannot finish an AEAD: a call without input
// returns at once, so the tag still comes from EVP_EncryptFinal_ex). The tag is read through the
// cipher's parameters in both.
bool SealWithInitEx2(EVP_CIPHER_CTX* c, Packet& p, uint8_t* out) {
  int len = 0, tail = 0;
  uint8_t tag[16];
  // Asks for the full 16-byte tag in a local buffer, because out has room for just 12 bytes of it.
  OSSL_PARAM params[2] = {OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, tag, 16),
                          OSSL_PARAM_END};
  // Null cipher and key keep those already in the context; the 1 selects encryption.
  if (EVP_CipherInit_ex2(c, nullptr, nullptr, p.nonce, 1, nullptr) != 1 ||
      EVP_EncryptUpdate(c, nullptr, &len, p.header, kHeaderSize) != 1 ||
      EVP_EncryptUpdate(c, out, &len, p.plain.data(), static_cast<int>(p.plain.size())) != 1 ||
      EVP_EncryptFinal_ex(c, out + len, &tail) != 1 || EVP_CIPHER_CTX_get_params(c, params) != 1) {
    return false;
  }
  std::memcpy(out + p.plain.size(), tag, kTagSize);
  return true;
}

// Same result as SealWithInitEx2, with different success tests: EVP_Cipher returns the number of
// bytes handled for this cipher, here 22 and then 1166, so failure is a value of 0 or less rather
// than anything but 1. It reports no separate length, so the final call's position comes from the
// text size.
bool SealWithCipherCalls(EVP_CIPHER_CTX* c, Packet& p, uint8_t* out) {
  int tail = 0;
  uint8_t tag[16];
  OSSL_PARAM params[2] = {OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, tag, 16),
                          OSSL_PARAM_END};
  if (EVP_CipherInit_ex2(c, nullptr, nullptr, p.nonce, 1, nullptr) != 1 ||
      EVP_Cipher(c, nullptr, p.header, kHeaderSize) <= 0 ||
      EVP_Cipher(c, out, p.plain.data(), static_cast<unsigned>(p.plain.size())) <= 0 ||
      EVP_EncryptFinal_ex(c, out + p.plain.size(), &tail) != 1 ||
      EVP_CIPHER_CTX_get_params(c, params) != 1) {
    return false;
  }
  std::memcpy(out + p.plain.size(), tag, kTagSize);
  return true;
}

// The sealing function is a template argument, so each way gets its own instance of the benchmark
// and no function pointer has to be passed at run time.
template <bool (*Seal)(EVP_CIPHER_CTX*, Packet&, uint8_t*)>
void BM_SealWay(benchmark::State& state) {
  Packet p;
  RawContext raw(p.key, 1);
  RawContext check(p.key, 1);
  // Packet 2 after packet 1 on the same context, against packet 2 alone on another: a way that
  // leaves the previous packet's tag in place, or keeps the old nonce, fails.
  std::vector<uint8_t> reference(p.out.size());
  p.SetPacketNumber(2);
  // The reference comes from a context that has sealed nothing before, so no earlier packet can
  // have affected it.
  RawSeal(check.ctx, p, reference.data());
  p.SetPacketNumber(1);
  const bool first = Seal(raw.ctx, p, p.out.data());
  p.SetPacketNumber(2);
  // Compares 1178 bytes, ciphertext and tag together. A way that differs is skipped before timing,
  // so no rate is reported for wrong output.
  if (!first || !Seal(raw.ctx, p, p.out.data()) ||
      std::memcmp(reference.data(), p.out.data(), p.plain.size() + kTagSize) != 0) {
    state.SkipWithError("seals differently");
    return;
  }
  // Numbering starts again at 1, on the context that the check has already used for packets 1 and
  // 2.
  uint64_t n = 0;
  for (auto _ : state) {
    p.SetPacketNumber(++n);
    if (!Seal(raw.ctx, p, p.out.data())) {
      state.SkipWithError("seal failed");
      break;
    }
    benchmark::DoNotOptimize(p.out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacketSize);
}
// RawSeal goes through the same harness to give the other two a baseline.
BENCHMARK_TEMPLATE(BM_SealWay, RawSeal);
BENCHMARK_TEMPLATE(BM_SealWay, SealWithInitEx2);
BENCHMARK_TEMPLATE(BM_SealWay, SealWithCipherCalls);

}  // namespace
