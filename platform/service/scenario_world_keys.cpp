// The media key of an encrypted conference, as the members' clients trade
// it: a client's certificate is the Base64 text of an X25519 public key, and
// a key travels only sealed for one certificate, so the service in between
// never sees it.
#include <openssl/evp.h>
#include <sodium.h>

#include <stdexcept>

#include "platform/service/scenario_world.h"

namespace service {

using world_text::decimal;
using world_text::headOf;
using world_text::textHead;

namespace {

constexpr size_t kMediaKeyBytes = 32;
// A certificate or sealed key is a few dozen bytes; more is not one.
constexpr size_t kMaxKeyText = 4096;

// The reasons of an answer, as the clients send them.
constexpr int kReasonSuccess = 0;
constexpr int kReasonCertInvalid = 1;
constexpr int kReasonCheckCertAbnormal = 3;
constexpr int kReasonConfKeyAbnormal = 4;

void startSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

// The lowercase hex MD5 of the bytes a Base64 text holds, which the clients
// send along with each body; the empty text gives the digest of no bytes.
std::string digestOf(const std::string& base64Text) {
  const std::string bytes = world_text::fromBase64(base64Text).value_or("");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 is not available");
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// Whether the text is a certificate a client can seal for.
std::optional<std::string> publicKeyOf(const std::string& cert) {
  if (cert.size() > kMaxKeyText) return std::nullopt;
  auto key = world_text::fromBase64(cert);
  if (!key || key->size() != crypto_box_PUBLICKEYBYTES) return std::nullopt;
  return key;
}

std::optional<std::string> sealFor(const std::string& mediaKey, const std::string& publicKey) {
  startSodium();
  std::string sealed(mediaKey.size() + crypto_box_SEALBYTES, '\0');
  if (crypto_box_seal(reinterpret_cast<unsigned char*>(sealed.data()),
                      reinterpret_cast<const unsigned char*>(mediaKey.data()), mediaKey.size(),
                      reinterpret_cast<const unsigned char*>(publicKey.data())) != 0)
    return std::nullopt;
  return world_text::base64(sealed);
}

}  // namespace

std::string ScenarioWorld::makeMediaKey() {
  startSodium();
  unsigned char key[kMediaKeyBytes];
  randombytes_buf(key, sizeof key);
  std::string text = world_text::base64(std::string_view(reinterpret_cast<char*>(key), sizeof key));
  sodium_memzero(key, sizeof key);
  return text;
}

// The service hands the ask to the clients of the members in the meeting.
// The first of them that holds the key answers as a client does: the key
// sealed for the asker's certificate, or the reason why not with an empty
// body; an ask it cannot tie to a conference or to the asker gets no answer.
void ScenarioWorld::answerKeyAsk(const TcpCommand& c) {
  const auto cid = decimal(textHead(c, "busi_info"));
  if (!cid) return;
  const auto it = conferences_.find(*cid);
  if (it == conferences_.end() || it->second.ended) return;
  const WorldConference& conf = it->second;
  const std::string syncFrom = textHead(c, "sync_from");
  const std::string syncId = textHead(c, "sync_id");
  Heads ask = {{"cid", std::to_string(conf.cid)},
               {"uid", std::to_string(hostUid_)},
               {"plat", platOf(hostUid_)},
               {"action", "ask"},
               {"busi_type", "0"},
               {"busi_info", std::to_string(conf.cid)},
               {"sync_from", syncFrom},
               {"sync_id", syncId},
               {"cert_type", textHead(c, "cert_type")},
               {"md5", textHead(c, "md5")}};
  const WorldMember* holder = nullptr;
  for (const auto& m : conf.members) {
    if (m.uid == hostUid_ || m.state != MemberState::joined) continue;
    pushTo(m.uid, TcpPacket{.superCommand = "multimedia",
                            .command = "sync_key_notify",
                            .version = "9.8",
                            .heads = ask,
                            .body = c.body});
    if (!holder) holder = &m;
  }
  if (!holder || conf.mediaKey.empty() || syncFrom.empty() || syncId.empty()) return;

  int reason = kReasonSuccess;
  std::string body;
  if (c.body.empty()) {
    reason = kReasonCertInvalid;
  } else if (const auto publicKey = publicKeyOf(c.body); !publicKey) {
    reason = kReasonCheckCertAbnormal;
  } else if (auto sealed = sealFor(conf.mediaKey, *publicKey)) {
    body = std::move(*sealed);
  } else {
    reason = kReasonConfKeyAbnormal;
  }
  Heads ack = {{"cid", std::to_string(conf.cid)},
               {"sid", conf.sid},
               {"type", std::to_string(conf.callType)},
               {"id", std::to_string(conf.id)},
               {"uid", std::to_string(holder->uid)},
               {"plat", memberPlat(*holder)},
               {"action", "ack"},
               {"busi_type", "0"},
               {"busi_info", std::to_string(conf.cid)},
               {"sync_from", syncFrom},
               {"sync_id", syncId},
               {"md5", digestOf(body)},
               {"sync_to", std::to_string(hostUid_)},
               {"sync_to_plat", headOf(c.heads, "plat").value_or(platOf(hostUid_))},
               {"reason", std::to_string(reason)}};
  pushTo(hostUid_, TcpPacket{.superCommand = "multimedia",
                             .command = "sync_key_notify",
                             .version = "9.8",
                             .heads = std::move(ack),
                             .body = std::move(body)});
}

// The host's user answered a member's ask: the service passes the answer to
// the member it names.
void ScenarioWorld::forwardKeyAck(const TcpCommand& c) {
  const auto to = decimal(textHead(c, "sync_to"));
  if (!to || *to == hostUid_ || !users_.count(*to)) return;
  Heads heads = {{"uid", std::to_string(hostUid_)}, {"plat", platOf(hostUid_)}};
  for (const auto& h : c.heads)
    if (h.first != "uid" && h.first != "plat") heads.push_back(h);
  pushTo(*to, TcpPacket{.superCommand = "multimedia",
                        .command = "sync_key_notify",
                        .version = "9.8",
                        .heads = std::move(heads),
                        .body = c.body});
}

}  // namespace service
