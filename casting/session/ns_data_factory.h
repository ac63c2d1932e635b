#pragma once
// MVNSDataFactory and MVNSStringFactory: the stateless helpers that split and
// test the HTTP-style messages of the link (a head of CR LF lines, an empty
// line, a body of Content-Length bytes), decode bodies by Content-Type, test
// encrypted frames (a little-endian 32-bit length L, L bytes, a 16-byte tag)
// and match texts. The factory's operations end a head at the last CR LF CR LF
// of the data; the link's reading of its receive buffers (MVAnalysis) at the
// first.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/property_list.h"

namespace casting {

using Bytes = std::vector<uint8_t>;

// Where the first message or frame at the start of a buffer ends.
struct PackageCut {
  enum Status {
    kIncomplete,  // more bytes are needed
    kComplete,    // `length` bytes make one message or frame
    kInvalid,     // a length that no message may have: the stream cannot go on
  };
  Status status = kIncomplete;
  size_t length = 0;
};

// Which CR LF CR LF of the data ends the head.
enum class HeadEnd { kLast, kFirst };

class MVNSDataFactory {
 public:
  static std::optional<std::string> getHeadStrInHttpCompletePackage(const Bytes& data,
                                                                    HeadEnd at = HeadEnd::kLast);
  static std::optional<Bytes> getBodyDataInHttpCompletePackage(const Bytes& data,
                                                               HeadEnd at = HeadEnd::kLast);
  static std::optional<defaults::Value> getBodyObjInHttpCompletePackage(
      const Bytes& data, HeadEnd at = HeadEnd::kLast);
  static std::optional<defaults::Value> getObjInDataWithType(const Bytes& data,
                                                             const std::string& contentType);
  // Exactly one complete message, nothing before or after.
  static bool isHttpCompletePackage(const Bytes& data, HeadEnd at = HeadEnd::kLast);
  // Exactly one complete frame.
  static bool isTolmEncryCompletePackage(const Bytes& data);
  static std::optional<std::string> getHttpHeadValueFromStr(const std::string& head,
                                                            const std::string& key);

  // The first complete message or frame of a stream buffer, so that a buffer
  // holding more than one is cut rather than stalled.
  static PackageCut cutHttpPackage(const uint8_t* data, size_t size);
  static PackageCut cutEncryPackage(const uint8_t* data, size_t size);

  // Offset of the first CR LF CR LF (the last with kLast), if any.
  static std::optional<size_t> findHeadEnd(const uint8_t* data, size_t size,
                                           HeadEnd at = HeadEnd::kFirst);
};

class MVNSStringFactory {
 public:
  struct Match {
    // Byte offset and length of the whole match, then of each group; a group
    // that took no part is (npos, 0).
    std::vector<std::pair<size_t, size_t>> ranges;
  };
  // Patterns are matched case-insensitively with "." also matching line ends.
  static std::optional<std::string> firstMatchWithPattern(const std::string& text,
                                                          const std::string& pattern);
  static std::optional<std::vector<Match>> matchesWithPattern(const std::string& text,
                                                              const std::string& pattern);
  static std::optional<std::vector<std::vector<std::pair<std::string, std::string>>>>
  matchesWithPatternKeys(const std::string& text, const std::string& pattern,
                         const std::vector<std::string>& keys);
  static std::string escapeContainChineseString(const std::string& text);
  // GB 18030 bytes as UTF-8 text.
  static std::optional<std::string> UTF8StringWithHZGB2312Data(const Bytes& data);
};

// The MVRegex forms: the same matches, with the error lines of the extension
// (an invalid pattern for the first two, a first match that finds nothing).
std::optional<std::string> firstMatchWithPattern(const std::string& text,
                                                 const std::string& pattern);
std::optional<std::vector<MVNSStringFactory::Match>> matchesWithPattern(const std::string& text,
                                                                        const std::string& pattern);
std::optional<std::vector<std::vector<std::pair<std::string, std::string>>>> matchesWithPatternKeys(
    const std::string& text, const std::string& pattern, const std::vector<std::string>& keys);

bool isValidUtf8(const uint8_t* data, size_t size);
// A configured server address as a base address: one that begins with
// "http" in any case ("https" too) stays, any other gets "http://" in front.
std::string withHttpScheme(const std::string& address);
// JSON text to a value: objects become dictionaries in their order; nullopt for
// anything that is not JSON or nests deeper than the JSON reader's 64 levels.
std::optional<defaults::Value> parseJsonValue(const uint8_t* data, size_t size);

// A value as JSON text (indented when `pretty`); nullopt for what JSON cannot
// hold (data, non-finite numbers, nesting beyond the limit).
std::optional<std::string> toJsonText(const defaults::Value& value, bool pretty);
// The same value as JSON, dictionaries in their order.
std::optional<nlohmann::ordered_json> toJsonValue(const defaults::Value& value);

}  // namespace casting
