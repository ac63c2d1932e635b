#pragma once
// How replies and notifies of the meeting signalling are read: integer, flag
// and text heads, the XML body, and the Base64 JSON heads. Every reader
// throws SignallingFormatError for what does not parse, so a record is built
// completely or not at all.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/data/xml_element.h"
#include "app/services/host_api/host_api_records.h"

// A head, attribute or body of a reply or notify that does not parse; the
// message names it.
class SignallingFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A decimal integer, optionally signed; nothing else.
int64_t decimalInteger(std::string_view text, std::string_view what);

class HeadReader {
 public:
  explicit HeadReader(const std::optional<HeadMap>& heads) : heads_(heads) {}

  bool present() const { return heads_.has_value(); }
  // Fails for a record that needs its heads.
  void require(std::string_view record) const;
  bool has(std::string_view key) const;
  std::optional<std::string> text(std::string_view key) const;
  // Absent or empty: `fallback`.
  int64_t integer(std::string_view key, int64_t fallback = 0) const;
  // Absent or empty: `fallback`; otherwise whether the integer is 1 or more.
  bool flag(std::string_view key, bool fallback = false) const;
  // Read only when the key is present.
  std::optional<int64_t> integerIfPresent(std::string_view key) const;
  std::optional<bool> flagIfPresent(std::string_view key) const;
  // Base64 of a JSON object ("business_extra", "background_data"); none when
  // the key is absent.
  std::optional<Json> jsonObject(std::string_view key) const;

 private:
  const std::optional<HeadMap>& heads_;
};

// The body as an XML root element; none for an absent or empty body.
std::optional<XmlElement> bodyElement(const std::optional<std::string>& body);
// As above, but an empty body is a document without root, which fails.
std::optional<XmlElement> bodyElementIfPresent(const std::optional<std::string>& body);

int64_t attributeInteger(const XmlElement& element, std::string_view name, int64_t fallback = 0);
bool attributeFlag(const XmlElement& element, std::string_view name);
// A JSON object from Base64 text with either alphabet, whitespace read as "-".
Json decodeJsonObject(const std::string& base64, std::string_view what);
