#include "casting/session/ip_convert_tool.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "platform/defaults/user_defaults.h"

namespace casting {
namespace {

constexpr const char* kBase36 = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr const char* kBase26 = "abcdefghijklmnopqrstuvwxyz";
// The encoders with a given draw log as the operations they serve.
constexpr const char* kSixEncoder = "ipAndPortConvertToSixChar";
constexpr const char* kNineEncoder = "ipConvertToLowChar";

// A refusal names the operation the caller called and the reason.
#define REFUSE_AS(operation, reason) \
  MIV_INFO(formatText("Method: %s, Line: %d %s", operation, __LINE__, reason))
#define REFUSE(reason) REFUSE_AS(__func__, reason)

// The code shapes, each a run of one character class; matched by hand, so a
// typed text of any length is judged without a recursive regex engine.
bool digit(char c) { return c >= '0' && c <= '9'; }
bool lowerOrDigit(char c) { return digit(c) || (c >= 'a' && c <= 'z'); }
bool lower(char c) { return c >= 'a' && c <= 'z'; }

bool allOf(const std::string& text, size_t from, size_t to, bool (*in)(char)) {
  for (size_t i = from; i < to; ++i)
    if (!in(text[i])) return false;
  return true;
}

// "^[0-9]+[0-9]{5}$": six digits or more.
bool sixOrMoreDigits(const std::string& t) { return t.size() >= 6 && allOf(t, 0, t.size(), digit); }

// "^[6-9]+[0-9]{8}$": one or more of 6 to 9, then eight digits.
bool nineDigitRule(const std::string& t) {
  return t.size() >= 9 && allOf(t, t.size() - 8, t.size(), digit) &&
         allOf(t, 0, t.size() - 8, [](char c) { return c >= '6' && c <= '9'; });
}

bool exactly(const std::string& t, size_t n, bool (*in)(char)) {
  return t.size() == n && allOf(t, 0, n, in);
}

// The code points of a UTF-8 text; nullopt when it is not UTF-8, which no
// text of the platform's strings is.
std::optional<std::vector<UChar32>> codePoints(const std::string& text) {
  std::vector<UChar32> out;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t n = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) return std::nullopt;
    out.push_back(c);
  }
  return out;
}

// "\d" of the predicates' expressions: any decimal digit of Unicode.
bool unicodeDigit(UChar32 c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }

// What "." leaves out: the line terminators.
bool lineEnd(UChar32 c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The dotted fields of a text, as many as it has.
std::vector<std::string> fieldsOf(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t dot = text.find('.', at);
    out.push_back(text.substr(at, dot == std::string::npos ? std::string::npos : dot - at));
    if (dot == std::string::npos) return out;
    at = dot + 1;
  }
}

// A field's number as the platform reads a text's integer value: blanks, a
// sign and the leading ASCII digits, held at the largest value.
int64_t integerOf(const std::string& field) { return std::strtoll(field.c_str(), nullptr, 10); }

// The integer fields of an address an encoder is given: it passes isIP and
// has four fields. isIP admits texts with fewer dots ("1x2x3x4"), whose
// missing fields are not read but refused.
std::optional<std::array<uint64_t, 4>> encoderFields(const std::string& text) {
  if (!NXIpConvertTool::isIP(text)) return std::nullopt;
  const auto parts = fieldsOf(text);
  if (parts.size() < 4) return std::nullopt;
  std::array<uint64_t, 4> f{};
  // Only ever as large as isIP lets a field be: the arithmetic wraps rather
  // than overflow for fields of many digits.
  for (size_t i = 0; i < 4; ++i) f[i] = static_cast<uint64_t>(integerOf(parts[i]));
  return f;
}

uint32_t draw(uint32_t below) {
  thread_local std::mt19937 random{std::random_device{}()};
  return random() % below;
}

std::string toBase(int64_t n, const char* alphabet, int64_t base, size_t width, char pad) {
  std::string out;
  for (; n > 0 && out.size() < width; n /= base) out.insert(out.begin(), alphabet[n % base]);
  return std::string(width - out.size(), pad) + out;
}

int64_t fromBase(const std::string& text, const char* alphabet, int64_t base, size_t width,
                 const char* operation) {
  if (text.size() > width) {
    REFUSE_AS(operation, "字符串大于6位了");
    return -1;
  }
  int64_t value = 0;
  for (char c : text) {
    const char* at = c ? std::strchr(alphabet, c) : nullptr;
    if (!at) return -1;
    value = value * base + (at - alphabet);
  }
  return value;
}

bool portInRange(const std::string& text, int low, int high, const char* caller) {
  // "^\d{5}$": five decimal digits of any script; the value is read as
  // the platform reads it, so digits outside ASCII count for nothing.
  const auto points = codePoints(text);
  bool five = points && points->size() == 5;
  for (size_t i = 0; five && i < points->size(); ++i) five = unicodeDigit((*points)[i]);
  if (!five) {
    MIV_INFO(formatText("Method: %s, Line: %d %s", caller, __LINE__, "端口号只能是5位数字"));
    return false;
  }
  const int64_t value = integerOf(text);
  if (value < low || value > high) {
    MIV_INFO(formatText("Method: %s, Line: %d %s", caller, __LINE__, "端口号超出范围"));
    return false;
  }
  return true;
}

}  // namespace

bool NXIpConvertTool::isIP(const std::string& text) {
  // "\d+.\d+.\d+.\d+" matched whole, its dots unescaped: each stands for
  // any character but a line end. Run as the expression's automaton over the
  // text, one set of states a character, so any length takes linear time.
  // State 2k+1 is inside the k-th run of digits, 2k before it.
  const auto points = codePoints(text);
  if (!points) return false;
  unsigned states = 1u << 0;
  for (UChar32 c : *points) {
    const bool d = unicodeDigit(c), any = !lineEnd(c);
    unsigned next = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned before = 2 * k, inside = 2 * k + 1;
      if (d && (states & ((1u << before) | (1u << inside)))) next |= 1u << inside;
      if (k < 3 && any && (states & (1u << inside))) next |= 1u << (before + 2);
    }
    states = next;
    if (!states) return false;
  }
  return (states & (1u << 7)) != 0;
}

bool NXIpConvertTool::isCorrectPort(const std::string& text) {
  return portInRange(text, 52244, 52260, __func__);
}
bool NXIpConvertTool::isOfficeCorrectPort(const std::string& text) {
  return portInRange(text, 50000, 50051, __func__);
}
bool NXIpConvertTool::isFiveRightCode(const std::string& text) {
  return exactly(text, 5, lowerOrDigit);
}
bool NXIpConvertTool::isSixLowChar(const std::string& text) { return exactly(text, 6, lower); }
bool NXIpConvertTool::isNinePureDigitalLocalRules(const std::string& text) {
  return nineDigitRule(text);
}
bool NXIpConvertTool::isSixPureDigitalLocalRules(const std::string& text) {
  return sixOrMoreDigits(text);
}

std::string NXIpConvertTool::getIPAddress() {
  const auto setting = defaults::UserDefaults::standard().string(kInterfaceNameKey);
  if (!setting) {
    // Without a setting, "en0" is the interface the foundation tools answer
    // for under that name: one really named so, else the primary one.
    if (const auto all = NXCastFoundationTool::getIPAddresses())
      if (const auto it = all->find("en0/ipv4"); it != all->end()) return it->second;
    return "error";
  }
  const std::string& name = *setting;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "error";
  std::string found = "error";
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name) continue;
    if (name != a->ifa_name) continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = text;
  }
  freeifaddrs(list);
  return found;
}

std::string NXIpConvertTool::convertIntegerToString36(int64_t n) {
  std::string s = toBase(n, kBase36, 36, 5, '0');
  MIV_INFO(s);
  return s;
}
int64_t NXIpConvertTool::stringToInteger36(const std::string& text) {
  return fromBase(text, kBase36, 36, 5, __func__);
}
std::string NXIpConvertTool::convertIntegerToString(int64_t n) {
  std::string s = toBase(n, kBase26, 26, 6, 'a');
  MIV_INFO(s);
  return s;
}
int64_t NXIpConvertTool::stringToInteger(const std::string& text) {
  const int64_t v = fromBase(text, kBase26, 26, 6, __func__);
  if (v >= 0) MIV_INFO(std::to_string(v));
  return v;
}

std::optional<std::string> NXIpConvertTool::convertIP2CastCode(const std::string& ip) {
  auto f = encoderFields(ip);
  if (!f) {
    REFUSE("不是ip地址");
    return std::nullopt;
  }
  const uint64_t value = (*f)[1] * 65536 + (*f)[2] * 256 + (*f)[3];
  return convertIntegerToString36(static_cast<int64_t>(value));
}

std::optional<std::string> NXIpConvertTool::convertCastCode2IP(const std::string& code) {
  if (!isFiveRightCode(code)) {
    REFUSE("字符串不是5位小写字母和数字");
    return std::nullopt;
  }
  const int64_t value = stringToInteger36(code);
  // "error" reads as 0.
  const int64_t l1 = integerOf(fieldsOf(getIPAddress())[0]);
  // The second field is not held to 255: the code names what it carries.
  std::string ip = formatText("%lld.%lld.%lld.%lld", static_cast<long long>(l1),
                              static_cast<long long>(value / 65536),
                              static_cast<long long>(value / 256 % 256),
                              static_cast<long long>(value % 256));
  MIV_INFO(formatText("%lld %s", static_cast<long long>(value), ip.c_str()));
  return ip;
}

std::optional<std::string> NXIpConvertTool::sixCharWithSalt(const std::string& ip,
                                                            const std::string& port,
                                                            uint32_t salt) {
  auto f = encoderFields(ip);
  if (!f) {
    REFUSE_AS(kSixEncoder, "不是ip地址");
    return std::nullopt;
  }
  // 50051 would read back as 50000: such a code would name another box.
  if (!isOfficeCorrectPort(port) || integerOf(port) > 50050) {
    REFUSE_AS(kSixEncoder, "端口号不对");
    return std::nullopt;
  }
  MIV_INFO(formatText("rid:%u", salt));
  const uint64_t n =
      (*f)[3] + 256 * (51 * uint64_t{salt} + static_cast<uint64_t>(integerOf(port)) - 50000);
  std::string code = formatText("%06lld", static_cast<long long>(n));
  if (!isSixPureDigitalLocalRules(code)) {
    REFUSE_AS(kSixEncoder, "字符串不是6位纯数字规则");
    return std::nullopt;
  }
  MIV_INFO(formatText("ip:%s,port:%s,pinStr:%s", ip.c_str(), port.c_str(), code.c_str()));
  return code;
}

std::optional<std::string> NXIpConvertTool::ipAndPortConvertToSixChar(const std::string& ip,
                                                                      const std::string& port) {
  return sixCharWithSalt(ip, port, draw(71));
}

std::optional<IpAndPort> NXIpConvertTool::convertSixStringToIpAndPort(const std::string& code) {
  if (!isSixPureDigitalLocalRules(code)) {
    REFUSE("字符串不是6位纯数字规则");
    return std::nullopt;
  }
  if (code.size() != 6) return std::nullopt;
  const int64_t n = integerOf(code);
  const auto local = fieldsOf(getIPAddress());
  if (local.size() <= 3) return std::nullopt;
  IpAndPort out{local[0] + "." + local[1] + "." + local[2] + "." + std::to_string(n % 256),
                std::to_string(n / 256 % 51 + 50000)};
  if (!isIP(out.ip)) {
    REFUSE("不是ip地址");
    return std::nullopt;
  }
  if (!isOfficeCorrectPort(out.port)) {
    REFUSE("端口号不对");
    return std::nullopt;
  }
  MIV_INFO(
      formatText("ip:%s,port:%s,codeNumber:%s", out.ip.c_str(), out.port.c_str(), code.c_str()));
  return out;
}

std::optional<std::string> NXIpConvertTool::nineDigitsWithDivisor(const std::string& ip,
                                                                  const std::string& port,
                                                                  uint32_t divisor) {
  auto f = encoderFields(ip);
  if (!f) {
    REFUSE_AS(kNineEncoder, "不是ip地址");
    return std::nullopt;
  }
  // One digit carries the port: 52254 and above could not be read back.
  if (!isCorrectPort(port) || integerOf(port) > 52253) {
    REFUSE_AS(kNineEncoder, "端口号不对");
    return std::nullopt;
  }
  const uint64_t v = (*f)[2] * 256 + (*f)[3];
  const uint64_t m = divisor;
  std::string code = formatText("9%03llu%02llu%02llu%lld", static_cast<unsigned long long>(v / m),
                                static_cast<unsigned long long>(v % m),
                                static_cast<unsigned long long>(m),
                                static_cast<long long>(integerOf(port) - 52244));
  MIV_INFO(formatText("ip:%s,port:%s,codeNumber:%s", ip.c_str(), port.c_str(), code.c_str()));
  return code;
}

std::optional<std::string> NXIpConvertTool::ipConvertToLowChar(const std::string& ip,
                                                               const std::string& port) {
  return nineDigitsWithDivisor(ip, port, draw(34) + 66);
}

std::optional<IpAndPort> NXIpConvertTool::convertStringToIpAndPort(const std::string& code) {
  if (!isNinePureDigitalLocalRules(code)) {
    REFUSE("字符串不是9位纯数字本地规则");
    return std::nullopt;
  }
  if (code.size() != 9) return std::nullopt;
  const int64_t q = integerOf(code.substr(1, 3)), r = integerOf(code.substr(4, 2)),
                m = integerOf(code.substr(6, 2)), k = code[8] - '0';
  const int64_t v = q * m + r;
  const auto local = fieldsOf(getIPAddress());
  if (local.size() < 4 || v > 65535) return std::nullopt;
  IpAndPort out{local[0] + "." + local[1] + "." + std::to_string(v / 256) + "." +
                    std::to_string(v % 256),
                std::to_string(k + 52244)};
  MIV_INFO(
      formatText("codeString:%s ip:%s,port:%s", code.c_str(), out.ip.c_str(), out.port.c_str()));
  return out;
}

}  // namespace casting
