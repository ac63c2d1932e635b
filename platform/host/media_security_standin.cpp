/*
 * Serves key requests sent as JSON text: each is parsed, sent by its method name to one of the key
 * operations, and answered with a bool, a text or null. One key pair, made in the constructor,
 * serves them all, and binary values travel as Base64. Failures take two ways: a malformed request
 * throws std::invalid_argument, which the installed handler turns into "bad_parameters", while a
 * certificate or cipher that does not decode or open gives false or null.
 */
#include "platform/host/media_security_standin.h"

#include <sodium.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using Json = nlohmann::ordered_json;

constexpr size_t kConfKeyBytes = 32;
// Bounds what a caller can make the stand-in decode.
constexpr size_t kMaxTextBytes = 4096;

// The encoded length counts a terminating zero: 32 bytes need 45 characters of room and leave a
// text of 44.
std::string toBase64(const unsigned char* data, size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

// The text's own length is room enough, since four characters decode to at most three bytes;
// `size` then cuts the buffer, 44 characters to 32 bytes for a key. With no characters to ignore
// and no end pointer, a stray space or line break fails the whole text.
std::optional<std::vector<unsigned char>> fromBase64(const std::string& text) {
  if (text.empty() || text.size() > kMaxTextBytes) return std::nullopt;
  std::vector<unsigned char> out(text.size());
  size_t size = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(size);
  return out;
}

std::string textParam(const Json& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end() || !it->is_string())
    throw std::invalid_argument(std::string("no text \"") + key + "\"");
  return it->get<std::string>();
}

EncodableValue textOrNull(const std::optional<std::string>& text) {
  return text ? EncodableValue(*text) : EncodableValue();
}

}  // namespace

MediaSecurityStandin::MediaSecurityStandin() {
  // A repeated sodium_init returns 1, so just a negative result is a failure. It has to come
  // before the key pair is drawn.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  crypto_box_keypair(publicKey_, secretKey_);
}

// Unlike a plain memset on a dying object, sodium_memzero is not optimised away.
MediaSecurityStandin::~MediaSecurityStandin() { sodium_memzero(secretKey_, sizeof secretKey_); }

std::string MediaSecurityStandin::publicCert() const {
  return toBase64(publicKey_, sizeof publicKey_);
}

std::string MediaSecurityStandin::generateConfKey() const {
  unsigned char key[kConfKeyBytes];
  randombytes_buf(key, sizeof key);
  std::string out = toBase64(key, sizeof key);
  sodium_memzero(key, sizeof key);
  return out;
}

// Checks the form alone: the text must decode to exactly 32 bytes.
bool MediaSecurityStandin::verifyPublicCert(const std::string& publicCert) {
  const auto key = fromBase64(publicCert);
  return key && key->size() == crypto_box_PUBLICKEYBYTES;
}

std::optional<std::string> MediaSecurityStandin::encryptConfKey(
    const std::string& confKey, const std::string& publicCert) const {
  const auto key = fromBase64(publicCert);
  if (!key || key->size() != crypto_box_PUBLICKEYBYTES) return std::nullopt;
  // The key is sealed as the text it came as, not decoded first: a 44-character key plus the box's
  // 48 bytes gives 92 bytes, or 124 characters of Base64.
  if (confKey.empty() || confKey.size() > kMaxTextBytes) return std::nullopt;
  std::vector<unsigned char> sealed(confKey.size() + crypto_box_SEALBYTES);
  if (crypto_box_seal(sealed.data(), reinterpret_cast<const unsigned char*>(confKey.data()),
                      confKey.size(), key->data()) != 0)
    return std::nullopt;
  return toBase64(sealed.data(), sealed.size());
}

std::optional<std::string> MediaSecurityStandin::decryptConfCipherKey(
    const std::string& cipher) const {
  const auto sealed = fromBase64(cipher);
  // A box of 48 bytes or fewer holds no message. Refusing it here also keeps the subtraction below
  // from wrapping round.
  if (!sealed || sealed->size() <= crypto_box_SEALBYTES) return std::nullopt;
  std::string out(sealed->size() - crypto_box_SEALBYTES, '\0');
  // Opening also authenticates: a cipher sealed for another certificate, or changed on its way,
  // ends as null and not as garbled text.
  if (crypto_box_seal_open(reinterpret_cast<unsigned char*>(out.data()), sealed->data(),
                           sealed->size(), publicKey_, secretKey_) != 0)
    return std::nullopt;
  return out;
}

EncodableValue MediaSecurityStandin::answer(const std::string& paramsJson) const {
  Json params;
  try {
    // A parse error is rethrown as std::invalid_argument because the installed handler catches no
    // other type.
    params = Json::parse(paramsJson);
  } catch (const nlohmann::json::exception&) {
    throw std::invalid_argument("parameters are no JSON");
  }
  if (!params.is_object()) throw std::invalid_argument("parameters are no object");
  const std::string method = textParam(params, "method");
  if (method == "exportPublicCert") return EncodableValue(true);
  if (method == "getPublicCert") return EncodableValue(publicCert());
  if (method == "generateConfKey") return EncodableValue(generateConfKey());
  if (method == "verifyPublicCert")
    return EncodableValue(verifyPublicCert(textParam(params, "publicCert")));
  if (method == "encryptConfKey")
    return textOrNull(
        encryptConfKey(textParam(params, "confKey"), textParam(params, "publicCert")));
  if (method == "decryptConfCipherKey")
    return textOrNull(decryptConfCipherKey(textParam(params, "confCipherKey")));
  throw std::invalid_argument("unknown method \"" + method + "\"");
}

void installMediaSecurityStandin(HostApiService& api, const MediaSecurityStandin& standin) {
  api.setEventHandler(kMediaSecurityEvent, [&standin](EngineId, const Front2NAMessage& message,
                                                      HostApiService::Completion done) {
    // answer() throws before `done` is entered, so a refused request is completed once, by the
    // catch.
    try {
      done(standin.answer(message.params.value_or("")), std::nullopt);
    } catch (const std::invalid_argument& e) {
      done(EncodableValue(), HostApiError{"bad_parameters", std::string(e.what()), {}});
    }
  });
}

}  // namespace devhost
