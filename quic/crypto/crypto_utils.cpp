/*
 * Implements the handshake's key schedule and the checks around it. DeriveKeys turns the premaster
 * secret and nonces into a keyed encrypter and decrypter, and can also yield a subkey secret,
 * which ExportKeyingMaterial accepts as the root for further keys. The two Validate functions
 * compare the version a hello carries with the connection's own view, to detect a downgrade.
 * Nothing here keeps state between calls; results go to the caller's output parameters.
 */
#include "quic/crypto/crypto_utils.h"

#include <openssl/crypto.h>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_utils.h"
#include "quic/crypto/digest.h"
#include "quic/crypto/hkdf.h"
#include "quic/crypto/keyed_hashes.h"

namespace net {

namespace {

constexpr size_t kNonceSize = 32;
constexpr size_t kOrbitSize = 8;

}  // namespace

CrypterPair::CrypterPair() = default;
CrypterPair::~CrypterPair() = default;

DiversificationNonce* CryptoUtils::Diversification::nonce() const {
  QUIC_DCHECK_EQ(mode_, NOW);
  return nonce_;
}

void CryptoUtils::GenerateNonce(QuicWallTime now, QuicRandom* random_generator,
                                base::StringPiece orbit, std::string* nonce) {
  // Sized up front because the steps below write into the string in place, RandBytes through a raw
  // pointer.
  nonce->assign(kNonceSize, '\0');
  // Only the low 32 bits of the seconds are kept, so the value wraps in 2106.
  const auto t = static_cast<uint32_t>(now.ToUNIXSeconds());
  // Shifts of 24, 16, 8 and 0 put the high byte first: 0x5A0B1C2D is stored as 5A 0B 1C 2D.
  for (int i = 0; i < 4; ++i) (*nonce)[i] = static_cast<char>(t >> (24 - 8 * i));
  size_t offset = 4;
  // An orbit of another length is left out without an error, and the random part grows from 20 to
  // 28 bytes to fill its place.
  if (orbit.size() == kOrbitSize) {
    nonce->replace(offset, kOrbitSize, orbit.data(), orbit.size());
    offset += kOrbitSize;
  }
  random_generator->RandBytes(nonce->data() + offset, kNonceSize - offset);
}

bool CryptoUtils::DeriveKeys(base::StringPiece premaster_secret, QuicTag aead,
                             base::StringPiece client_nonce, base::StringPiece server_nonce,
                             const std::string& hkdf_input, Perspective perspective,
                             Diversification diversification, CrypterPair* crypters,
                             std::string* subkey_secret) {
  // The pair's former crypters are destroyed here, before anything can fail. After a false return
  // the pair may be empty or partly keyed, so the caller must not use it.
  crypters->encrypter.reset(QuicEncrypter::Create(aead));
  crypters->decrypter.reset(QuicDecrypter::Create(aead));
  if (crypters->encrypter == nullptr || crypters->decrypter == nullptr) return false;

  // The encrypter's sizes are used for both directions, so the decrypter for the same tag has to
  // take the same lengths; otherwise its setters refuse the values and the derivation fails.
  const size_t key_bytes = crypters->encrypter->GetKeySize();
  const size_t nonce_prefix_bytes = crypters->encrypter->GetNoncePrefixSize();
  // The subkey secret is as long as the premaster secret. Zero asks HKDF for none when the caller
  // passed no place to put it.
  const size_t subkey_secret_bytes = subkey_secret == nullptr ? 0 : premaster_secret.size();

  // The salt is the client nonce followed by the server nonce, if there is one. Both ends must
  // join them in this order or they derive different keys.
  std::string nonce = client_nonce.as_string();
  if (!server_nonce.empty()) server_nonce.AppendToString(&nonce);

  crypto::HKDF hkdf(premaster_secret, nonce, hkdf_input, key_bytes, nonce_prefix_bytes,
                    subkey_secret_bytes);

  QuicEncrypter* encrypter = crypters->encrypter.get();
  QuicDecrypter* decrypter = crypters->decrypter.get();
  switch (diversification.mode()) {
    case Diversification::NEVER:
      // Each side writes with its own key and reads with the peer's, so the two branches mirror
      // each other. Swapping a pair would leave both ends unable to open packets.
      if (perspective == Perspective::IS_SERVER) {
        if (!encrypter->SetKey(hkdf.server_write_key()) ||
            !encrypter->SetNoncePrefix(hkdf.server_write_iv()) ||
            !decrypter->SetKey(hkdf.client_write_key()) ||
            !decrypter->SetNoncePrefix(hkdf.client_write_iv())) {
          return false;
        }
      } else {
        if (!encrypter->SetKey(hkdf.client_write_key()) ||
            !encrypter->SetNoncePrefix(hkdf.client_write_iv()) ||
            !decrypter->SetKey(hkdf.server_write_key()) ||
            !decrypter->SetNoncePrefix(hkdf.server_write_iv())) {
          return false;
        }
      }
      break;
    case Diversification::PENDING:
      if (perspective == Perspective::IS_SERVER) {
        QUIC_LOG(FATAL) << "Pending diversification is only for clients.";
        return false;
      }
      // Only the server's write key gets diversified, so the client's own write key is final
      // already. The decrypter takes its key as preliminary and needs the server's nonce before
      // that key is final.
      if (!encrypter->SetKey(hkdf.client_write_key()) ||
          !encrypter->SetNoncePrefix(hkdf.client_write_iv()) ||
          !decrypter->SetPreliminaryKey(hkdf.server_write_key()) ||
          !decrypter->SetNoncePrefix(hkdf.server_write_iv())) {
        return false;
      }
      break;
    case Diversification::NOW: {
      if (perspective == Perspective::IS_CLIENT) {
        QUIC_LOG(FATAL) << "Immediate diversification is only for servers.";
        return false;
      }
      const DiversificationNonce* diversification_nonce = diversification.nonce();
      // Without a nonce there is nothing to diversify with, so this fails before either crypter is
      // keyed.
      if (diversification_nonce == nullptr) return false;
      std::string key;
      std::string nonce_prefix;
      // Mixes the nonce into the server's write key and nonce prefix, giving new values of the
      // same lengths. The client reaches the same values once it applies this nonce to its
      // preliminary key.
      QuicDecrypter::DiversifyPreliminaryKey(hkdf.server_write_key(), hkdf.server_write_iv(),
                                             *diversification_nonce, key_bytes, nonce_prefix_bytes,
                                             &key, &nonce_prefix);
      // Only the encrypter gets the diversified values; the client's key is used as derived. The
      // outcome is kept in a variable so that the local key copy is wiped on failure as well as on
      // success.
      const bool installed = decrypter->SetKey(hkdf.client_write_key()) &&
                             decrypter->SetNoncePrefix(hkdf.client_write_iv()) &&
                             encrypter->SetKey(key) && encrypter->SetNoncePrefix(nonce_prefix);
      ::OPENSSL_cleanse(key.data(), key.size());
      if (!installed) return false;
      break;
    }
    default:
      // Keyless crypters would fail every packet: report the derivation as failed.
      QUIC_CHECK(false);
      return false;
  }

  // Written last, so a failed derivation leaves the caller's subkey secret as it was.
  if (subkey_secret != nullptr) hkdf.subkey_secret().CopyToString(subkey_secret);
  return true;
}

bool CryptoUtils::ExportKeyingMaterial(base::StringPiece subkey_secret, base::StringPiece label,
                                       base::StringPiece context, size_t result_len,
                                       std::string* result) {
  // A NUL marks the end of the label in the HKDF info below. If labels could contain one, two
  // different label and context pairs could produce the same info and so the same key.
  if (label.find('\0') != base::StringPiece::npos) {
    QUIC_LOG(ERROR) << "ExportKeyingMaterial label may not contain NULs";
    return false;
  }
  // The length has to fit the 4-byte field written below; the longest context accepted is
  // 4294967294 bytes.
  if (context.size() >= 4294967295u) {
    QUIC_LOG(ERROR) << "Context value longer than 2^32";
    return false;
  }
  const auto context_length = static_cast<uint32_t>(context.size());
  std::string info = label.as_string();
  info.push_back('\0');
  // The length goes in least significant byte first. Label "exp" with a 258-byte context gives
  // "exp", 00, 02 01 00 00, then the context.
  for (int i = 0; i < 4; ++i) info.push_back(static_cast<char>(context_length >> (8 * i)));
  context.AppendToString(&info);

  // The salt is empty, and the whole result is requested as the client write key, with no nonce
  // prefix or subkey secret.
  crypto::HKDF hkdf(subkey_secret, base::StringPiece(), info, result_len, 0, 0);
  // A length HKDF cannot produce leaves the view empty.
  if (hkdf.client_write_key().size() != result_len) return false;
  hkdf.client_write_key().CopyToString(result);
  return true;
}

uint64_t CryptoUtils::ComputeLeafCertHash(base::StringPiece cert) {
  return QuicUtils::FNV1a_64_Hash(cert);
}

void CryptoUtils::HashHandshakeMessage(const CryptoHandshakeMessage& message, std::string* output,
                                       Perspective perspective) {
  const QuicData& serialized = message.GetSerialized(perspective);
  uint8_t digest[qssl::kSha256DigestLength];
  qssl::SHA256(reinterpret_cast<const uint8_t*>(serialized.data()), serialized.length(), digest);
  // The output is the 32 raw digest bytes, not hex text, and may contain NULs.
  output->assign(reinterpret_cast<const char*>(digest), sizeof(digest));
}

QuicErrorCode CryptoUtils::ValidateServerHello(const CryptoHandshakeMessage& server_hello,
                                               const QuicVersionVector& negotiated_versions,
                                               std::string* error_details) {
  QUIC_DCHECK(error_details != nullptr);
  std::string ignored;
  // Points a null argument at a local string so that the error paths below can write without
  // testing it.
  if (error_details == nullptr) error_details = &ignored;
  if (server_hello.tag() != kSHLO) {
    *error_details = "Bad tag";
    return QUIC_INVALID_CRYPTO_MESSAGE_TYPE;
  }
  QuicTagVector supported_version_tags;
  if (server_hello.GetTaglist(kVER, &supported_version_tags) != QUIC_NO_ERROR) {
    *error_details = "server hello missing version list";
    return QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER;
  }
  // The lists must agree in length and order: 37, 36 does not match 36, 37. The length is compared
  // first, and a difference there stops the loop from running, so the index stays valid for both
  // lists.
  if (!negotiated_versions.empty()) {
    bool mismatch = supported_version_tags.size() != negotiated_versions.size();
    for (size_t i = 0; i < supported_version_tags.size() && !mismatch; ++i) {
      mismatch = QuicTagToQuicVersion(supported_version_tags[i]) != negotiated_versions[i];
    }
    // The server saw a different list than the one we negotiated with: an
    // attacker may have removed the version we prefer.
    if (mismatch) {
      *error_details = "Downgrade attack detected";
      return QUIC_VERSION_NEGOTIATION_MISMATCH;
    }
  }
  return QUIC_NO_ERROR;
}

QuicErrorCode CryptoUtils::ValidateClientHello(const CryptoHandshakeMessage& client_hello,
                                               QuicVersion version,
                                               const QuicVersionVector& supported_versions,
                                               std::string* error_details) {
  std::string ignored;
  if (error_details == nullptr) error_details = &ignored;
  if (client_hello.tag() != kCHLO) {
    *error_details = "Bad tag";
    return QUIC_INVALID_CRYPTO_MESSAGE_TYPE;
  }
  QuicTag client_version_tag;
  if (client_hello.GetUint32(kVER, &client_version_tag) != QUIC_NO_ERROR) {
    *error_details = "client hello missing version list";
    return QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER;
  }
  const QuicVersion client_version = QuicTagToQuicVersion(client_version_tag);
  // With version 37 in use and 37 and 39 supported, a hello carrying 39 is rejected, as the two
  // could have used 39. One carrying 40 passes, since moving off an unsupported version is
  // ordinary negotiation.
  if (client_version != version) {
    // A client that asks for a version we support, but not the one in use,
    // was steered away from it.
    for (QuicVersion supported : supported_versions) {
      if (supported == client_version) {
        *error_details = "Downgrade attack detected";
        return QUIC_VERSION_NEGOTIATION_MISMATCH;
      }
    }
  }
  return QUIC_NO_ERROR;
}

const char* CryptoUtils::HandshakeFailureReasonToString(HandshakeFailureReason reason) {
  // The net:: qualifier is needed: the bare name would find this member first and call itself
  // without end.
  return net::HandshakeFailureReasonToString(reason);
}

uint64_t CryptoUtils::payload_cookie_hash(uint64_t connection_id, uint16_t a, uint16_t b,
                                          int flag) {
  return keyed_hashes::PayloadCookieHash(connection_id, a, b, flag);
}

uint64_t CryptoUtils::generate_payload_cookie(uint64_t connection_id, uint16_t p, uint16_t v) {
  return keyed_hashes::GeneratePayloadCookie(connection_id, p, v);
}

}  // namespace net
