// Feeds peer-controlled bytes to everything in the crypto code that reads them:
// packet opening (with small and exact output buffers), the diversification
// nonces of unauthenticated headers, the proof cookie and client token checks,
// the source-address token edits and the key exchange.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quic/crypto/chacha20_poly1305_decrypter.h"
#include "quic/crypto/chacha20_poly1305_encrypter.h"
#include "quic/crypto/curve25519_key_exchange.h"
#include "quic/crypto/keyed_hashes.h"

namespace {

// Splits the input into length-prefixed pieces (one length byte each).
class Pieces {
 public:
  Pieces(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  std::string Next() {
    if (pos_ >= size_) return std::string();
    size_t len = data_[pos_++];
    if (len > size_ - pos_) len = size_ - pos_;
    std::string piece(reinterpret_cast<const char*>(data_ + pos_), len);
    pos_ += len;
    return piece;
  }
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return rest;
  }
  uint64_t Number() {
    uint64_t v = 0;
    for (int i = 0; i < 8 && pos_ < size_; ++i) v = v << 8 | data_[pos_++];
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void OpenPacket(Pieces& in) {
  const std::string key(32, 'k'), prefix = "pfx!";
  net::ChaCha20Poly1305Decrypter decrypter;
  decrypter.SetKey(key);
  decrypter.SetNoncePrefix(prefix);
  net::ChaCha20Poly1305Encrypter encrypter;
  encrypter.SetKey(key);
  encrypter.SetNoncePrefix(prefix);
  const uint64_t packet_number = in.Number();
  const std::string ad = in.Next();
  const size_t room = in.Number() % 1500;
  const uint64_t flip = in.Number();
  const std::string plaintext = in.Rest();
  // Mutated bytes as ciphertext almost never authenticate, so most inputs are sealed under the
  // key first: the output-room handling after a successful open then sees the fuzzed sizes.
  std::vector<char> sealed(plaintext.size() + 12);
  size_t sealed_len = 0;
  if (!encrypter.EncryptPacket(net::QUIC_VERSION_39, packet_number, ad, plaintext, sealed.data(),
                               &sealed_len, sealed.size())) {
    std::abort();
  }
  // Some inputs get one byte of the sealed packet flipped (the low bits pick which and how).
  const bool tampered = (flip & 0xff) == 0 && sealed_len > 0;
  if (tampered) sealed[(flip >> 8) % sealed_len] ^= static_cast<char>((flip >> 16) | 1);
  // Exactly the room given, so a write past it is caught by the sanitizer.
  std::unique_ptr<char[]> out(new char[room + 1]);
  size_t len = 0;
  const bool opened =
      decrypter.DecryptPacket(net::QUIC_VERSION_39, packet_number, ad,
                              base::StringPiece(sealed.data(), sealed_len), out.get(), &len, room);
  if (opened && (tampered || len > room || std::string(out.get(), len) != plaintext)) std::abort();
  if (!opened && !tampered && plaintext.size() <= room) std::abort();
  // The raw input as ciphertext still goes through the failing path.
  decrypter.DecryptPacket(net::QUIC_VERSION_39, packet_number, ad, plaintext, out.get(), &len,
                          room);
}

void CheckCookies(Pieces& in) {
  const std::string config = in.Next(), signature = in.Next(), nonce = in.Next();
  const uint64_t number = in.Number();
  keyed_hashes::CheckProofCookie(config, static_cast<uint32_t>(number), signature, nonce);
  keyed_hashes::MakeProofCookie(config, static_cast<uint32_t>(number), nonce,
                                static_cast<uint16_t>(number >> 32));
  std::string error;
  keyed_hashes::CheckClientToken(nonce, number, static_cast<uint16_t>(number), number >> 16,
                                 &error);
  const std::string token = in.Rest();
  keyed_hashes::StkCookie(token);
  keyed_hashes::StkWithConnectionId(token, number);
  keyed_hashes::HasGatewayMark(token);
}

void ExchangeKeys(Pieces& in) {
  std::unique_ptr<net::Curve25519KeyExchange> ka(net::Curve25519KeyExchange::New(in.Next()));
  if (ka == nullptr) ka.reset(net::Curve25519KeyExchange::New(std::string(32, 'p')));
  std::string shared;
  ka->CalculateSharedKey(in.Rest(), &shared);
}

// The nonces of several server headers, damaged or not, meet a preliminary key, each with a
// packet sealed under the key the genuine nonce makes. Whatever came before, a packet that
// opens fixes the key, and until then only the genuine nonce opens an undamaged packet.
void DiversifyKey(Pieces& in) {
  const std::string preliminary(32, 'q'), preliminary_prefix = "pre!";
  net::DiversificationNonce genuine = {};
  const std::string seed = in.Next();
  for (size_t i = 0; i < sizeof(genuine) && i < seed.size(); ++i) {
    genuine[i] = static_cast<uint8_t>(seed[i]);
  }
  std::string key, prefix;
  net::QuicDecrypter::DiversifyPreliminaryKey(preliminary, preliminary_prefix, genuine, 32, 4, &key,
                                              &prefix);
  net::ChaCha20Poly1305Encrypter server;
  server.SetKey(key);
  server.SetNoncePrefix(prefix);
  net::ChaCha20Poly1305Decrypter client;
  client.SetPreliminaryKey(preliminary);
  client.SetNoncePrefix(preliminary_prefix);
  bool fixed = false;
  // One byte a packet: bit 7 no nonce, bit 6 the packet damaged, bit 0 the nonce damaged (bits
  // 1 to 5 say where).
  const std::string steps = in.Rest().substr(0, 64);
  for (size_t i = 0; i < steps.size(); ++i) {
    const auto step = static_cast<uint8_t>(steps[i]);
    const bool with_nonce = (step & 0x80) == 0;
    const bool packet_damaged = (step & 0x40) != 0;
    const bool nonce_damaged = (step & 0x01) != 0;
    net::DiversificationNonce nonce;
    std::memcpy(nonce, genuine, sizeof(nonce));
    if (nonce_damaged) nonce[(step >> 1) & 0x1f] ^= 0x01;
    const std::string plaintext = "packet " + std::to_string(i);
    char sealed[64], out[64];
    size_t sealed_len = 0, out_len = 0;
    if (!server.EncryptPacket(net::QUIC_VERSION_39, i + 1, "hdr", plaintext, sealed, &sealed_len,
                              sizeof(sealed))) {
      std::abort();
    }
    if (packet_damaged) sealed[i % sealed_len] ^= 0x04;
    if (with_nonce && !client.SetDiversificationNonce(nonce)) std::abort();
    const bool opened =
        client.DecryptPacket(net::QUIC_VERSION_39, i + 1, "hdr",
                             base::StringPiece(sealed, sealed_len), out, &out_len, sizeof(out));
    const bool expected = !packet_damaged && (fixed || (with_nonce && !nonce_damaged));
    if (opened != expected) std::abort();
    if (opened && std::string(out, out_len) != plaintext) std::abort();
    fixed |= opened;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Pieces in(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      OpenPacket(in);
      break;
    case 1:
      CheckCookies(in);
      break;
    case 2:
      ExchangeKeys(in);
      break;
    default:
      DiversifyKey(in);
      break;
  }
  return 0;
}
