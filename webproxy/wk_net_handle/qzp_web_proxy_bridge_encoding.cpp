#include <sys/random.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base64/base64.h"
#include "platform/foundation/percent_coding.h"
#include "platform/foundation/text_encoding.h"
#include "platform/foundation/url.h"
#include "webproxy/vqasv_foundation/vqasv_safe_method.h"
#include "webproxy/wk_net_handle/qzp_web_proxy_bridge.h"

namespace webproxy {
namespace {

using foundation::AllowedCharacters;
using foundation::Value;

// Texts reach the wire as C strings: a NUL ends them.
std::string cString(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

// A list entry as it reads when the list is joined: texts as they are,
// numbers in decimal, anything else empty.
std::string entryText(const Value& v) {
  if (const std::string* s = v.text()) return *s;
  if (const double* n = v.number()) return foundation::numberText(*n);
  return {};
}

std::string joined(const List& list, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += separator;
    out += entryText(list[i]);
  }
  return out;
}

std::string joinedPairs(const Dictionary& d, std::string_view separator) {
  std::string out;
  const auto& entries = d.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& [key, value] = entries[i];
    const std::string* text = value.text();
    if (key.empty() || !text || text->empty()) continue;
    out += key;
    out += '=';
    out += *text;
    if (i + 1 != entries.size()) out += separator;
  }
  return out;
}

// Percent-decoded, or the text as it came when it holds a broken escape, so a
// header still names what the page sent.
std::string decodedOrRaw(const std::string& text) {
  auto decoded = foundation::removingPercentEncoding(text);
  return cString(decoded ? *decoded : text);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A URL-encoded body of a GBK page, escaped by the page in UTF-8: each
// character beyond ASCII, escaped or not, goes as the escapes of its GB 18030
// bytes. An ASCII character the page escaped stays escaped, so an "&", "=" or
// "+" inside a value neither splits the form nor turns into something else;
// the rest stays as written unless a URL may not hold it. Nothing when an
// escape is broken or the bytes are not UTF-8.
std::optional<std::string> gb18030Escaped(std::string_view text) {
  std::string bytes;
  std::vector<bool> wasEscaped;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      bytes += text[i++];
      wasEscaped.push_back(false);
      continue;
    }
    const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
    const int low = high < 0 ? -1 : hexDigit(text[i + 2]);
    if (low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    wasEscaped.push_back(true);
    i += 3;
  }
  if (!foundation::isValidUtf8(bytes)) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  const auto escape = [&](unsigned char b) {
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  std::string wide;  // characters beyond ASCII not converted yet
  const auto convert = [&]() -> bool {
    if (wide.empty()) return true;
    auto gb = foundation::utf8ToGb18030(wide);
    if (!gb) return false;
    for (unsigned char b : *gb) escape(b);
    wide.clear();
    return true;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x80) {
      wide += bytes[i];
      continue;
    }
    if (!convert()) return std::nullopt;
    if (wasEscaped[i]) escape(b);
    else out += foundation::addingPercentEncoding(std::string_view(&bytes[i], 1), AllowedCharacters::kUrlLegal);
  }
  if (!convert()) return std::nullopt;
  return out;
}

bool isFileEntry(const std::string& entry) {
  if (entry.find("://name=") != std::string::npos) return true;
  auto url = foundation::URL::fromString(entry);
  return url && (url->scheme() == "file" || url->scheme() == "blob");
}

}  // namespace

std::optional<std::string> QZPWebProxyBridge::buildCommonBodyDataEncodeType(const Value& data,
                                                                  const Value* encodeType) const {
  if (const std::string* text = data.text()) {
    auto decoded = foundation::removingPercentEncoding(*text);
    return decoded ? cString(*decoded) : std::string();
  }
  if (const List* list = data.list()) {
    std::string body = joined(*list, "&");
    if (encodeType && encodeType->text() && *encodeType->text() == "GBK") {
      // A joined text that does not decode is sent as it was joined.
      if (auto gb = gb18030Escaped(body)) body = std::move(*gb);
    }
    return cString(body);
  }
  if (const Dictionary* dict = data.dictionary()) return cString(joinedPairs(*dict, "&"));
  return std::nullopt;
}

std::optional<std::string> QZPWebProxyBridge::buildTextPlainBody(const Value& data) const {
  if (const std::string* text = data.text()) {
    auto decoded = foundation::removingPercentEncoding(*text);
    return decoded ? cString(*decoded) : std::string();
  }
  if (const List* list = data.list()) return cString(joined(*list, "\r\n"));
  if (const Dictionary* dict = data.dictionary()) return cString(joinedPairs(*dict, "\r\n"));
  return std::nullopt;
}

std::optional<std::string> QZPWebProxyBridge::buildBlobBodyData(const Value& data) const {
  const std::string* text = data.text();
  if (const List* list = data.list(); list && !list->empty()) text = (*list)[0].text();
  if (!text || text->empty()) return std::nullopt;
  std::string kept;
  kept.reserve(text->size());
  for (char c : *text) {
    bool inAlphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '/' || c == '=';
    if (inAlphabet) kept.push_back(c);
  }
  auto result = velacord::base64::decode(kept, velacord::base64::Alphabet::kStandard,
                                         velacord::base64::Padding::kOptional);
  if (!result.ok()) return std::nullopt;
  return std::move(result.bytes);
}

std::string QZPWebProxyBridge::generateUniqueBoundaryString() const {
  static constexpr char kMap[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789AB";
  std::array<uint32_t, 4> words{};
  size_t got = 0;
  auto* raw = reinterpret_cast<char*>(words.data());
  while (got < sizeof words) {
    ssize_t n = getrandom(raw + got, sizeof words - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  std::string out = "----WebKitFormBoundary";
  for (uint32_t w : words)
    for (int shift : {24, 16, 8, 0}) out.push_back(kMap[(w >> shift) & 0x3F]);
  return out;
}

std::string QZPWebProxyBridge::addBoundaryToMultiPartHeaderLast(std::string_view boundary,
                                                            bool last) const {
  std::string out = "--";
  out += boundary;
  if (last) out += "--";
  out += "\r\n";
  return out;
}

Dictionary QZPWebProxyBridge::paramsWithURLArguments(std::string_view text) const {
  Dictionary params;
  size_t start = 0;
  while (start <= text.size()) {
    size_t amp = text.find('&', start);
    std::string_view piece = text.substr(start, amp == std::string_view::npos ? amp : amp - start);
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos)
      params.set(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return params;
}

std::optional<std::string> QZPWebProxyBridge::buildFormDataBodyBoundary(const Value& data,
                                                                std::string_view boundary) const {
  const List* list = data.list();
  if (!list || list->empty()) return std::nullopt;
  std::string body;
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string* entry = (*list)[i].text();
    if (!entry || entry->empty()) continue;
    std::string header = addBoundaryToMultiPartHeaderLast(boundary, false);
    header += "Content-Disposition: form-data";
    if (isFileEntry(*entry)) {
      size_t at = entry->find("name");
      if (at == std::string::npos) continue;
      Dictionary params = paramsWithURLArguments(std::string_view(*entry).substr(at));
      if (params.empty()) continue;
      const std::string* dataText = params.find("data") ? params.find("data")->text() : nullptr;
      std::string base64 = dataText ? *dataText : std::string();
      if (base64 == "next") {
        // The file's bytes travel in the next entry, which is not a part of its own.
        ++i;
        const Value* next = svqzp_safeObjectAtIndex(*list, i);
        base64 = next && next->text() ? *next->text() : std::string();
      }
      auto bytes = buildBlobBodyData(Value(base64));
      if (const std::string* name = validStringForKey(params, "name"))
        header += "; name=\"" + decodedOrRaw(*name) + "\"";
      if (const std::string* filename = validStringForKey(params, "filename"))
        header += "; filename=\"" + cString(*filename) + "\"";
      if (const std::string* type = validStringForKey(params, "type"))
        header += "\r\nContent-Type: " +
                  foundation::addingPercentEncoding(decodedOrRaw(*type),
                                                    AllowedCharacters::kUrlQuery);
      header += "\r\n\r\n";
      // Each piece was cut at its own NUL, so the part keeps its line ends.
      body += header;
      if (bytes) body += *bytes;
      body += "\r\n";
      continue;
    }
    size_t eq = entry->find('=');
    if (eq == std::string::npos) continue;
    std::string name = entry->substr(0, eq);
    std::string value = entry->substr(eq + 1);
    if (!name.empty()) header += "; name=\"" + decodedOrRaw(name) + "\"";
    header += "\r\n\r\n";
    if (!value.empty()) {
      // A value that does not decode adds nothing, as its text would not be
      // what the page meant.
      if (auto decoded = foundation::removingPercentEncoding(value)) header += cString(*decoded);
    }
    header += "\r\n";
    body += header;
  }
  body += addBoundaryToMultiPartHeaderLast(boundary, true);
  return body;
}

}  // namespace webproxy
