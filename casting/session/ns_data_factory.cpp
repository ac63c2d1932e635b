/*
 * Converts between bytes, property-list values and JSON, cuts HTTP-style and length-prefixed
 * packages out of byte buffers, and runs regular expressions over UTF-8 text. The HTTP side starts
 * from findHeadEnd: head, body and length are taken relative to the empty line it finds, header
 * values come through getHttpHeadValueFromStr, and the content type picks the body's parser. JSON
 * conversion recurses both ways under one depth limit, and the pattern functions share compile and
 * allMatches. Input that cannot be used generally comes back as an empty optional or a PackageCut
 * status.
 */
#include "casting/session/ns_data_factory.h"

#include <iconv.h>
#include <strings.h>
#include <unicode/uregex.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "platform/bounded_json/bounded_json.h"

namespace casting {

namespace {
// Shared by fromJson and toJson, which recurse once per nesting level, so it also bounds their use
// of the stack.
constexpr int kMaxJsonDepth = bounded_json::kDefaultMaxDepth;

// The root has depth 0. One child that cannot be converted fails the whole value, so a caller
// never gets a partly filled array or dictionary.
std::optional<defaults::Value> fromJson(const nlohmann::ordered_json& j, int depth) {
  if (depth > kMaxJsonDepth) return std::nullopt;
  using V = defaults::Value;
  switch (j.type()) {
    case nlohmann::ordered_json::value_t::null:
      return V();
    case nlohmann::ordered_json::value_t::boolean:
      return V(j.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer:
      return V(j.get<int64_t>());
    // nlohmann parses integers without a minus sign as unsigned, so 42 arrives here and -42 in the
    // case above.
    case nlohmann::ordered_json::value_t::number_unsigned:
      return V(static_cast<int64_t>(j.get<uint64_t>()));
    case nlohmann::ordered_json::value_t::number_float:
      return V(j.get<double>());
    case nlohmann::ordered_json::value_t::string:
      return V(j.get<std::string>());
    case nlohmann::ordered_json::value_t::array: {
      V::Array items;
      for (auto& e : j) {
        auto v = fromJson(e, depth + 1);
        if (!v) return std::nullopt;
        items.push_back(std::move(*v));
      }
      return V(std::move(items));
    }
    case nlohmann::ordered_json::value_t::object: {
      V out = V::dict();
      for (auto& [k, e] : j.items()) {
        auto v = fromJson(e, depth + 1);
        if (!v) return std::nullopt;
        out.set(k, std::move(*v));
      }
      return out;
    }
    default:
      return std::nullopt;
  }
}

// ICU's matcher keeps its backtracking on the heap, so a text of any length
// is matched without running out of stack; its growth is left unbounded and
// only an allocation that fails ends a search. Texts and patterns are read as
// UTF-8 and ranges are byte offsets in the text.
struct RegexClose {
  void operator()(URegularExpression* re) const { uregex_close(re); }
};
struct TextClose {
  void operator()(UText* t) const { utext_close(t); }
};
using Regex = std::unique_ptr<URegularExpression, RegexClose>;
using Text = std::unique_ptr<UText, TextClose>;

// The UText refers to the bytes of s without copying them, so s must outlive it and stay unchanged
// while it is in use.
Text utf8Text(const std::string& s) {
  UErrorCode status = U_ZERO_ERROR;
  UText* t = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
  if (U_FAILURE(status)) {
    utext_close(t);
    return nullptr;
  }
  return Text(t);
}

// Patterns ignore case, and a dot also matches line ends. The ICU error name is written only when
// the caller passes a string for it.
std::optional<Regex> compile(const std::string& pattern, std::string* error) {
  UErrorCode status = U_ZERO_ERROR;
  Text text = utf8Text(pattern);
  // utf8Text drops its own status on failure, so one is set here to send that case down the common
  // error path below.
  if (!text) status = U_MEMORY_ALLOCATION_ERROR;
  Regex re(U_SUCCESS(status) ? uregex_openUText(text.get(), UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL,
                                                nullptr, &status)
                             : nullptr);
  if (U_SUCCESS(status)) uregex_setStackLimit(re.get(), 0, &status);
  if (U_FAILURE(status)) {
    if (error) *error = u_errorName(status);
    return std::nullopt;
  }
  return re;
}

// The matches of the whole text in order, each as its whole range then one
// per group; a search that fails (memory) gives nothing.
std::optional<std::vector<MVNSStringFactory::Match>> allMatches(URegularExpression* re,
                                                                const std::string& s,
                                                                bool firstOnly) {
  Text text = utf8Text(s);
  if (!text) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  uregex_setUText(re, text.get(), &status);
  const int32_t groups = uregex_groupCount(re, &status);
  std::vector<MVNSStringFactory::Match> out;
  // findNext steps on after an empty match, so a pattern that can match nothing still reaches the
  // end of the text.
  while (U_SUCCESS(status) && uregex_findNext(re, &status)) {
    MVNSStringFactory::Match m;
    // Group 0 is the whole match, hence groups + 1 ranges. A group that took no part starts at -1
    // and is stored as npos with length 0: "a(b)?(c)" on "xac" gives (1,2), (npos,0), (2,1).
    for (int32_t g = 0; g <= groups && U_SUCCESS(status); ++g) {
      const int64_t from = uregex_start64(re, g, &status);
      const int64_t to = uregex_end64(re, g, &status);
      if (from < 0)
        m.ranges.emplace_back(std::string::npos, 0);
      else
        m.ranges.emplace_back(static_cast<size_t>(from), static_cast<size_t>(to - from));
    }
    out.push_back(std::move(m));
    if (firstOnly) break;
  }
  // A failure part way drops the matches already collected. An empty vector therefore means that
  // the search finished and found nothing.
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

std::optional<nlohmann::ordered_json> toJson(const defaults::Value& v, int depth) {
  if (depth > kMaxJsonDepth) return std::nullopt;
  if (v.isNull()) return nlohmann::ordered_json(nullptr);
  if (auto b = v.boolean()) return nlohmann::ordered_json(*b);
  if (v.isInt()) return nlohmann::ordered_json(v.intValue());
  if (v.isReal()) {
    double d = v.realValue();
    // NaN is the one value unequal to itself. JSON has no form for it or the infinities, and
    // nlohmann would write them as null, so the conversion fails instead.
    if (d != d || d == 1.0 / 0.0 || d == -1.0 / 0.0) return std::nullopt;
    return nlohmann::ordered_json(d);
  }
  if (auto* s = v.string()) {
    // nlohmann's own dump throws on invalid UTF-8 by default, so such text is refused before it
    // gets into the JSON tree.
    if (!isValidUtf8(reinterpret_cast<const uint8_t*>(s->data()), s->size())) return std::nullopt;
    return nlohmann::ordered_json(*s);
  }
  if (auto* a = v.array()) {
    auto out = nlohmann::ordered_json::array();
    for (auto& e : *a) {
      auto j = toJson(e, depth + 1);
      if (!j) return std::nullopt;
      out.push_back(std::move(*j));
    }
    return out;
  }
  if (auto* d = v.dictEntries()) {
    auto out = nlohmann::ordered_json::object();
    for (auto& [k, e] : *d) {
      auto j = toJson(e, depth + 1);
      // Keys must meet the same rule as strings; one bad key fails the whole dictionary rather
      // than dropping its entry.
      if (!j || !isValidUtf8(reinterpret_cast<const uint8_t*>(k.data()), k.size()))
        return std::nullopt;
      out[k] = std::move(*j);
    }
    return out;
  }
  return std::nullopt;  // data has no JSON form
}
}  // namespace

std::optional<nlohmann::ordered_json> toJsonValue(const defaults::Value& value) {
  return toJson(value, 0);
}

std::optional<std::string> toJsonText(const defaults::Value& value, bool pretty) {
  auto j = toJsonValue(value);
  if (!j) return std::nullopt;
  return pretty ? bounded_json::dump(*j, 2) : bounded_json::dump(*j);
}

std::string withHttpScheme(const std::string& address) {
  // A scheme's case is not its meaning: "HTTPS://" already names one.
  return ::strncasecmp(address.c_str(), "http", 4) == 0 ? address : "http://" + address;
}

bool isValidUtf8(const uint8_t* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    uint8_t c = s[i];
    // The lead byte's high bits give the length of the sequence: 0xC3 masked with 0xE0 is 0xC0, so
    // two bytes, and a following 0xA9 passes the continuation test below. Length 0 marks a byte
    // that cannot start a sequence.
    size_t len = c < 0x80             ? 1
                 : (c & 0xE0) == 0xC0 ? 2
                 : (c & 0xF0) == 0xE0 ? 3
                 : (c & 0xF8) == 0xF0 ? 4
                                      : 0;
    // The length is held against n before the continuation bytes are read, so a sequence cut off
    // at the end fails without reading past it. 0xC0 and 0xC1 could only spell ASCII in two bytes,
    // which UTF-8 forbids.
    if (len == 0 || i + len > n || (len == 2 && c < 0xC2)) return false;
    for (size_t k = 1; k < len; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

std::optional<defaults::Value> parseJsonValue(const uint8_t* data, size_t size) {
  auto j = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (j.is_discarded()) return std::nullopt;
  return fromJson(j, 0);
}

// The result is the offset of the empty line's first byte: the head is everything before it and
// the body starts 4 further on. For "A: 1\r\n\r\nxy" it is 4 and the body starts at 8.
std::optional<size_t> MVNSDataFactory::findHeadEnd(const uint8_t* data, size_t size, HeadEnd at) {
  if (!data || size < 4) return std::nullopt;
  static const uint8_t sep[] = {'\r', '\n', '\r', '\n'};
  const uint8_t* end = data + size;
  // The two searches differ when the separator occurs more than once, for instance inside a body.
  // Both return end when there is none.
  const uint8_t* p = at == HeadEnd::kFirst ? std::search(data, end, sep, sep + 4)
                                           : std::find_end(data, end, sep, sep + 4);
  if (p == end) return std::nullopt;
  return static_cast<size_t>(p - data);
}

std::optional<std::string> MVNSDataFactory::getHeadStrInHttpCompletePackage(const Bytes& data,
                                                                            HeadEnd at) {
  auto end = findHeadEnd(data.data(), data.size(), at);
  // Data that opens with the empty line carries no head.
  if (!end || *end == 0) return std::nullopt;
  // Only the head has to be text; the body behind it may hold any bytes.
  if (!isValidUtf8(data.data(), *end)) return std::nullopt;
  return std::string(data.begin(), data.begin() + static_cast<long>(*end));
}

std::optional<Bytes> MVNSDataFactory::getBodyDataInHttpCompletePackage(const Bytes& data,
                                                                       HeadEnd at) {
  auto end = findHeadEnd(data.data(), data.size(), at);
  // A package that stops at its empty line gives no body at all, not an empty one.
  if (!end || *end + 4 >= data.size()) return std::nullopt;
  return Bytes(data.begin() + static_cast<long>(*end + 4), data.end());
}

std::optional<defaults::Value> MVNSDataFactory::getBodyObjInHttpCompletePackage(const Bytes& data,
                                                                                HeadEnd at) {
  auto head = getHeadStrInHttpCompletePackage(data, at);
  if (!head) return std::nullopt;
  auto type = getHttpHeadValueFromStr(*head, "Content-Type:");
  auto body = getBodyDataInHttpCompletePackage(data, at);
  if (!type || !body || body->empty()) return std::nullopt;
  return getObjInDataWithType(*body, *type);
}

// The type is compared as a whole and with its case, so "application/json; charset=utf-8" matches
// neither branch and gives nothing. For property lists the parser gets just the bytes, whichever
// of the four names was used.
std::optional<defaults::Value> MVNSDataFactory::getObjInDataWithType(
    const Bytes& data, const std::string& contentType) {
  if (contentType == "application/plist+xml" || contentType == "application/x-apple-plist+xml" ||
      contentType == "application/plist-binary" ||
      contentType == "application/x-apple-binary-plist") {
    auto v = defaults::parsePropertyList(data);
    if (!v) MIV_ERROR("property list body could not be read");
    return v;
  }
  if (contentType == "application/json") {
    auto v = parseJsonValue(data.data(), data.size());
    if (!v) MIV_ERROR("json body could not be read");
    return v;
  }
  return std::nullopt;
}

// Looks at the front of a stream, where further packages may follow. With the empty line at 40 and
// a Content-Length of 10 the total is 54: 50 bytes give the default result, 60 give a complete
// package of 54 with 6 left for the next.
PackageCut MVNSDataFactory::cutHttpPackage(const uint8_t* data, size_t size) {
  auto end = findHeadEnd(data, size);
  if (!end) return {};
  size_t bodyStart = *end + 4;
  // Stays 0 when the head is not UTF-8 or names no length; the package then ends at its empty
  // line.
  int64_t length = 0;
  if (isValidUtf8(data, *end)) {
    std::string head(reinterpret_cast<const char*>(data), *end);
    if (auto v = getHttpHeadValueFromStr(head, "Content-Length:"))
      length = defaults::Value(*v).intValue();
  }
  // A negative length would put the message's end before its body: no
  // message has it, and the stream cannot go on.
  if (length < 0 || static_cast<uint64_t>(length) > SIZE_MAX - bodyStart)
    return {PackageCut::kInvalid, 0};
  // Cannot wrap, since the check above limits length to what still fits behind bodyStart.
  size_t total = bodyStart + static_cast<size_t>(length);
  if (size < total) return {};
  return {PackageCut::kComplete, total};
}

PackageCut MVNSDataFactory::cutEncryPackage(const uint8_t* data, size_t size) {
  if (!data || size < 4) return {};
  int32_t L;
  // Copied rather than read through a cast pointer, because data may sit at any alignment.
  std::memcpy(&L, data, 4);                     // little-endian on every host this builds for
  if (L < 0) return {PackageCut::kInvalid, 0};  // as a negative Content-Length
  // Counted from the start of the length field, so L = 100 gives 120 bytes. L is widened first
  // because a value near INT32_MAX would overflow if 20 were added as a 32-bit int.
  size_t total = static_cast<size_t>(L) + 20;
  if (size < total) return {};
  return {PackageCut::kComplete, total};
}

// Asks for an exact fit, unlike cutHttpPackage: bytes beyond the stated length also make it false.
// The subtraction below cannot go under zero, as the separator that was found lies wholly inside
// data.
bool MVNSDataFactory::isHttpCompletePackage(const Bytes& data, HeadEnd at) {
  auto end = findHeadEnd(data.data(), data.size(), at);
  if (!end) return false;
  int64_t length = 0;
  if (auto head = getHeadStrInHttpCompletePackage(data, at))
    if (auto v = getHttpHeadValueFromStr(*head, "Content-Length:"))
      length = defaults::Value(*v).intValue();
  // A negative length would end the message before its body: never complete.
  return length >= 0 && data.size() - (*end + 4) == static_cast<uint64_t>(length);
}

bool MVNSDataFactory::isTolmEncryCompletePackage(const Bytes& data) {
  if (data.size() < 20) return false;
  auto cut = cutEncryPackage(data.data(), data.size());
  // Comparing with the full size turns away a complete package that has further bytes behind it.
  return cut.status == PackageCut::kComplete && cut.length == data.size();
}

// The key is passed with its colon and is searched with its case, the first occurrence counting.
// "Content-Length:" in "Content-Length: 12\r\nX: 1" leaves " 12" up to the line's end and returns
// "12".
std::optional<std::string> MVNSDataFactory::getHttpHeadValueFromStr(const std::string& head,
                                                                    const std::string& key) {
  if (head.empty() || key.empty()) return std::nullopt;
  auto at = head.find(key);
  if (at == std::string::npos) return std::nullopt;
  std::string rest = head.substr(at + key.size());
  auto crlf = rest.find("\r\n");
  std::string line = crlf == std::string::npos ? rest : rest.substr(0, crlf);
  // A blank must follow the key, and just that one is removed; further blanks stay in the value.
  if (line.empty() || line[0] != ' ') return std::nullopt;
  return line.substr(1);
}

// Returns the first group, not the whole match: "id=(\d+)" on "id=42;" gives "42". A pattern
// without a group, or whose first group took no part, gives nothing.
std::optional<std::string> MVNSStringFactory::firstMatchWithPattern(const std::string& text,
                                                                    const std::string& pattern) {
  auto re = compile(pattern, nullptr);
  if (!re) return std::nullopt;
  auto found = allMatches(re->get(), text, true);
  if (!found || found->empty()) return std::nullopt;
  const auto& ranges = found->front().ranges;
  if (ranges.size() < 2 || ranges[1].first == std::string::npos) return std::nullopt;
  return text.substr(ranges[1].first, ranges[1].second);
}

std::optional<std::vector<MVNSStringFactory::Match>> MVNSStringFactory::matchesWithPattern(
    const std::string& text, const std::string& pattern) {
  auto re = compile(pattern, nullptr);
  if (!re) return std::nullopt;
  return allMatches(re->get(), text, false);
}

std::optional<std::vector<std::vector<std::pair<std::string, std::string>>>>
MVNSStringFactory::matchesWithPatternKeys(const std::string& text, const std::string& pattern,
                                          const std::vector<std::string>& keys) {
  auto matches = matchesWithPattern(text, pattern);
  // Finding no match gives nullopt here, where matchesWithPattern gives an empty vector.
  if (!matches || matches->empty()) return std::nullopt;
  std::vector<std::vector<std::pair<std::string, std::string>>> out;
  for (auto& m : *matches) {
    std::vector<std::pair<std::string, std::string>> map;
    for (size_t i = 0; i < keys.size(); ++i) {
      std::string value;
      // Key i takes group i + 1, as range 0 is the whole match: keys "k" and "v" with
      // "(\w+)=(\w+)" on "a=1" give k "a" and v "1". A key without a group, or whose group took no
      // part, gets an empty string, so each result holds all keys in their order.
      if (i + 1 < m.ranges.size() && m.ranges[i + 1].first != std::string::npos)
        value = text.substr(m.ranges[i + 1].first, m.ranges[i + 1].second);
      map.emplace_back(keys[i], value);
    }
    out.push_back(std::move(map));
  }
  return out;
}

std::string MVNSStringFactory::escapeContainChineseString(const std::string& text) {
  return percentEncodeCharacters(text, "?!@#$^&%*+,:;='\"`<>()[]{}/\\| ");
}

std::optional<std::string> MVNSStringFactory::UTF8StringWithHZGB2312Data(const Bytes& data) {
  // GB18030 contains GB2312, so text in the older set converts as well.
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Large enough for one call: one input byte yields at most 1 byte of UTF-8, a pair at most 3 and
  // a group of four at most 4.
  std::string out(data.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(reinterpret_cast<const char*>(data.data()));
  size_t inLeft = data.size();
  char* o = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // An invalid or cut-off sequence fails the whole conversion, and what was already written is
  // dropped.
  if (r == static_cast<size_t>(-1)) return std::nullopt;
  // outLeft is the unused part: a two-byte character gets a buffer of 12, writes 3, leaves 9, and
  // the string shrinks to 3.
  out.resize(out.size() - outLeft);
  return out;
}

namespace {
// Compiles the pattern just to log ICU's error name, which the class methods do not pass on; they
// compile it again for the search.
bool compilesOrLogs(const std::string& pattern) {
  std::string error;
  if (compile(pattern, &error)) return true;
  MIV_ERROR("匹配方案错误:" + error);
  return false;
}
}  // namespace

std::optional<std::string> firstMatchWithPattern(const std::string& text,
                                                 const std::string& pattern) {
  if (!compilesOrLogs(pattern)) return std::nullopt;
  auto m = MVNSStringFactory::firstMatchWithPattern(text, pattern);
  // Also logged when the pattern matched but its first group is absent or took no part.
  if (!m) MIV_ERROR("没有找到匹配内容 " + pattern);
  return m;
}

std::optional<std::vector<MVNSStringFactory::Match>> matchesWithPattern(
    const std::string& text, const std::string& pattern) {
  if (!compilesOrLogs(pattern)) return std::nullopt;
  return MVNSStringFactory::matchesWithPattern(text, pattern);
}

std::optional<std::vector<std::vector<std::pair<std::string, std::string>>>> matchesWithPatternKeys(
    const std::string& text, const std::string& pattern, const std::vector<std::string>& keys) {
  // Forwards without logging, so a bad pattern and a text without matches look the same to the
  // caller.
  return MVNSStringFactory::matchesWithPatternKeys(text, pattern, keys);
}

}  // namespace casting
