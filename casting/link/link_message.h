#pragma once
// Link message framing. Until pairing has finished, a message travels plain
// (an HTTP/1.1-shaped head, an empty line, Content-Length body bytes); after
// it, each whole message travels in a frame: a little-endian signed 32-bit
// ciphertext length L, the L bytes sealed by ssl_chacha_encrypt and the
// 16-byte Poly1305 tag. Frames carry no sequence number: both ends must open
// them in the order they were sealed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "casting/link/session_cipher.h"
#include "casting/session/ns_data_factory.h"

namespace casting {

// The link's reading of a received buffer: as the session factory's, except
// that the head ends at the first empty line, so a body that holds CR LF CR LF
// (a pairing key, a property list, JSON with a blank line) stays whole.
struct MVAnalysis {
  static bool isHttpCompletePackage(const Bytes& data) {
    return MVNSDataFactory::isHttpCompletePackage(data, HeadEnd::kFirst);
  }
  static bool isTolmEncryCompletePackage(const Bytes& data) {
    return MVNSDataFactory::isTolmEncryCompletePackage(data);
  }
  static std::optional<std::string> getHeadStrInHttpCompletePackage(const Bytes& data) {
    return MVNSDataFactory::getHeadStrInHttpCompletePackage(data, HeadEnd::kFirst);
  }
  static std::optional<Bytes> getBodyDataInHttpCompletePackage(const Bytes& data) {
    return MVNSDataFactory::getBodyDataInHttpCompletePackage(data, HeadEnd::kFirst);
  }
  static std::optional<defaults::Value> getBodyObjInHttpCompletePackage(const Bytes& data) {
    return MVNSDataFactory::getBodyObjInHttpCompletePackage(data, HeadEnd::kFirst);
  }
  static std::optional<defaults::Value> getObjInDataWithType(const Bytes& data,
                                                             const std::string& contentType) {
    return MVNSDataFactory::getObjInDataWithType(data, contentType);
  }
  static std::optional<std::string> getHttpHeadValueFromStr(const std::string& head,
                                                            const std::string& key) {
    return MVNSDataFactory::getHttpHeadValueFromStr(head, key);
  }
};

// One message on its way out, or one frame being opened.
struct MVWriteSingleData {
  Bytes data;       // the plain message; the ciphertext once sealed
  int64_t tag = 0;  // the reply the socket waits for after writing it; 0 none
  std::optional<Bytes> hmacData;  // the tag once sealed

  static MVWriteSingleData writeSingleData(Bytes data, int64_t tag);
  // Seals `data` in place and keeps the tag; false (unchanged) for empty data
  // or no context.
  bool sslChachaEncrypt(ssl_chacha_ctx* ctx);
  // Opens `data` in place against `hmacData`; the data is decrypted even when
  // the tag does not match.
  bool sslChachaDencryptVerify(ssl_chacha_ctx* ctx);
  // The bytes to write: the frame when sealed, the message when plain.
  Bytes wireBytes() const;
};

// The four bytes at `offset` in host order (little-endian), or -1 when there
// is no buffer or too few bytes.
int32_t mvHighBytesToInt(const Bytes& buffer, size_t offset);

// The status code and text of a reply head: the first capture of
// "HTTP/1.1 (.*?) " and of "HTTP/1.1 (.*?)\r\n" (RTSP/1.0 in place of
// HTTP/1.1 when the head has no HTTP status), case-insensitive, "." matching
// line ends too.
struct ReplyStatus {
  std::optional<std::string> code;
  std::optional<std::string> text;
};
ReplyStatus replyStatusOf(const std::string& head);

}  // namespace casting
