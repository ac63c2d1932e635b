#include "casting/session/cast_foundation_tool.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <mbedtls/md5.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <regex>

#include "casting/session/miv_log.h"
#include "platform/defaults/property_list.h"
#include "platform/defaults/user_defaults.h"

namespace casting {

namespace {

std::mutex gBundleMutex;
// Never destroyed: a report started on a background queue may read it while the process exits.
BundleInfo& gBundle = *new BundleInfo;

constexpr const char* kUUIDKey = "com.nuvox.castsdk";
constexpr const char* kCUSuite = "group.nuvox.com.asstant";
constexpr const char* kUserIdKey = "MVTolmKit_userID";

// The interface the Parts call "en0": the first interface that is up, is not
// a loopback and has a hardware address, unless one is really named en0.
std::optional<std::string> primaryInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> first;
  bool hasEn0 = false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    if (std::strcmp(a->ifa_name, "en0") == 0) hasEn0 = true;
    if (!first && a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET && (a->ifa_flags & IFF_UP) &&
        !(a->ifa_flags & IFF_LOOPBACK))
      first = a->ifa_name;
  }
  freeifaddrs(list);
  if (hasEn0) return std::string("en0");
  return first;
}

std::string randomUUIDText() {
  uint8_t b[16];
  randombytes_buf(b, sizeof b);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  return formatText("%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                    b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                    b[13], b[14], b[15]);
}

std::u16string utf16(const std::string& s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      cp = 0xFFFD;
      len = 1;
    }
    if (i + len > s.size()) {
      cp = 0xFFFD;
      len = 1;
    } else {
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    size_t len = c < 0x80             ? 1
                 : (c & 0xE0) == 0xC0 ? 2
                 : (c & 0xF0) == 0xE0 ? 3
                 : (c & 0xF8) == 0xF0 ? 4
                                      : 0;
    if (len == 0 || i + len > s.size()) return false;
    if (len == 2 && c < 0xC2) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

double nowSeconds() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

int rankOf(char c) { return c - '0'; }

}  // namespace

std::string newUUIDText() { return randomUUIDText(); }

std::string md5Hex(const void* data, size_t size) {
  unsigned char digest[16];
  mbedtls_md5_ret(static_cast<const unsigned char*>(data), size, digest);
  std::string out;
  static const char* hex = "0123456789abcdef";
  for (unsigned char d : digest) {
    out.push_back(hex[d >> 4]);
    out.push_back(hex[d & 15]);
  }
  return out;
}

std::string upperCased(std::string text) {
  for (auto& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string lowerCased(std::string text) {
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string percentEncodeCharacters(const std::string& text, const std::string& characters) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x80 || characters.find(static_cast<char>(c)) != std::string::npos)
      out += formatText("%%%02X", c);
    else
      out.push_back(static_cast<char>(c));
  }
  return out;
}

std::vector<std::string> preferredLanguages() {
  std::string list;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      list = v;
      break;
    }
  }
  std::vector<std::string> out;
  for (size_t start = 0; start <= list.size() && out.size() < 6;) {
    const size_t end = std::min(list.find(':', start), list.size());
    std::string tag = list.substr(start, end - start);
    tag = tag.substr(0, tag.find_first_of(".@"));
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (!tag.empty() && tag != "C" && tag != "POSIX") out.push_back(tag);
    start = end + 1;
  }
  if (out.empty()) out.push_back("en");
  return out;
}

std::string percentEncodeQuery(const std::string& text) {
  static constexpr std::string_view allowed = "!$&'()*+,-./:;=?@_~";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        allowed.find(static_cast<char>(c)) != std::string::npos)
      out.push_back(static_cast<char>(c));
    else
      out += formatText("%%%02X", c);
  }
  return out;
}

std::string percentEncodeComponent(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
      out.push_back(static_cast<char>(c));
    else
      out += formatText("%%%02X", c);
  }
  return out;
}

std::optional<std::string> percentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size() || !isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !isxdigit(static_cast<unsigned char>(text[i + 2])))
      return std::nullopt;
    out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
    i += 2;
  }
  if (!validUtf8(out)) return std::nullopt;
  return out;
}

void NXCastFoundationTool::setBundleInfo(BundleInfo info) {
  std::lock_guard lock(gBundleMutex);
  gBundle = std::move(info);
}

BundleInfo NXCastFoundationTool::bundleInfo() {
  std::lock_guard lock(gBundleMutex);
  return gBundle;
}

std::string NXCastFoundationTool::mainBundleResourcePath() {
  if (std::string path = bundleInfo().resourcePath; !path.empty()) return path;
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
}

std::optional<std::string> NXCastFoundationTool::getSystemVersion() {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen("/System/Library/CoreServices/SystemVersion.plist", "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() < (1 << 20))
      bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    if (auto v = defaults::parsePropertyList(bytes))
      if (auto* pv = v->find("ProductVersion"); pv && pv->string()) return *pv->string();
  }
  // Not a Mac: the version the boxes are to be told comes from a setting,
  // since the kernel release would read as a system long out of date.
  return defaults::UserDefaults::standard()
      .string(kProductVersionKey)
      .value_or(kDefaultProductVersion);
}

std::string NXCastFoundationTool::getDeviceModel() {
  utsname u{};
  if (uname(&u) != 0) return "";
  return u.machine;
}

std::optional<std::string> NXCastFoundationTool::getMacAddress() {
  auto name = primaryInterface();
  if (!name) {
    std::printf("Error: if_nametoindex error\n");
    return std::nullopt;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    std::printf("Error: sysctl, take 1\n");
    return std::nullopt;
  }
  std::optional<std::string> mac;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || *name != a->ifa_name) continue;
    auto* ll = reinterpret_cast<sockaddr_ll*>(a->ifa_addr);
    if (ll->sll_halen < 6) continue;
    const unsigned char* m = ll->sll_addr;
    mac = formatText("%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    break;
  }
  freeifaddrs(list);
  if (!mac) std::printf("Error: sysctl, take 2\n");
  return mac;
}

std::optional<std::map<std::string, std::string>> NXCastFoundationTool::getIPAddresses() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  auto primary = primaryInterface();
  std::map<std::string, std::string> out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || !a->ifa_name) continue;
    char buf[INET6_ADDRSTRLEN] = {};
    std::string family;
    if (a->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
      family = "ipv4";
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, buf,
                sizeof buf);
      family = "ipv6";
    } else {
      continue;
    }
    // The primary interface answers to the name the lookups use.
    std::string name = primary && *primary == a->ifa_name ? "en0" : a->ifa_name;
    out[name + "/" + family] = buf;
  }
  freeifaddrs(list);
  if (out.empty()) return std::nullopt;
  return out;
}

std::string NXCastFoundationTool::getDeviceIPAddress() {
  auto addresses = getIPAddresses();
  if (!addresses) return "0.0.0.0";
  for (const char* key :
       {"utun0/ipv4", "utun0/ipv6", "en0/ipv4", "en0/ipv6", "pdp_ip0/ipv4", "pdp_ip0/ipv6"}) {
    auto it = addresses->find(key);
    if (it != addresses->end() && isValidatIP(it->second)) return it->second;
  }
  return "0.0.0.0";
}

bool NXCastFoundationTool::isValidatIP(const std::string& text) {
  // Leaked on purpose: the usage reports read the address off the main
  // thread, and one may still run while the process exits.
  static const std::regex& pattern = *new std::regex(
      "^((25[0-5]|2[0-4][0-9]|[01][0-9][0-9]|[0-9]?[0-9])\\.){3}"
      "(25[0-5]|2[0-4][0-9]|[01][0-9][0-9]|[0-9]?[0-9])$");
  if (text.empty() || text.size() > 15) return false;
  bool ok = std::regex_match(text, pattern);
  if (ok) std::fprintf(stderr, "%s\n", text.c_str());
  return ok;
}

long NXCastFoundationTool::getCPUCount() { return sysconf(_SC_NPROCESSORS_ONLN); }

int64_t NXCastFoundationTool::getTotalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  if (pages < 0 || size < 0) return -1;
  return static_cast<int64_t>(pages) * size;
}

std::string NXCastFoundationTool::getPackage() { return bundleInfo().identifier; }

std::optional<std::string> NXCastFoundationTool::getBundleIdentifier() {
  auto id = bundleInfo().identifier;
  if (id.empty()) return std::nullopt;
  return id;
}

std::optional<std::string> NXCastFoundationTool::getAppVersion() {
  auto v = bundleInfo().shortVersion;
  if (v.empty()) return std::nullopt;
  return v;
}

std::optional<std::string> NXCastFoundationTool::getTuid() {
  return defaults::UserDefaults::standard().string(kUserIdKey);
}

bool NXCastFoundationTool::isMiVoAPP() { return getPackage() == "com.nuvox.tvassistant"; }
bool NXCastFoundationTool::isMiVoDemoApp() { return getPackage() == "com.nuvox.AppleSenderSDK"; }

std::string NXCastFoundationTool::getUUID() {
  auto& store = defaults::UserDefaults::standard();
  if (auto id = store.string(kUUIDKey); id && !id->empty()) return *id;
  std::string id = randomUUIDText();
  store.set(kUUIDKey, id);
  return id;
}

namespace {
std::string cuDigest16() {
  std::string source =
      upperCased("2" + NXCastFoundationTool::getUUID() + NXCastFoundationTool::getPackage());
  return NXCastFoundationTool::MD5For16Bate(source).value_or("");
}
}  // namespace

std::string NXCastFoundationTool::getCU() {
  std::string cu = std::to_string(intFNVHash(upperCased(cuDigest16())));
  defaults::UserDefaults::suite(kCUSuite).set("cu", cu);
  return cu;
}

std::string NXCastFoundationTool::getCU64() { return parseMd5L16ToLong(cuDigest16()).value_or(""); }

std::string NXCastFoundationTool::getIDFA() {
  auto mac = getMacAddress();
  if (!mac) return "";
  std::string digest = md5Hex(*mac);
  if (digest == "00000000-0000-0000-0000-000000000000" ||
      digest == "00000000000000000000000000000000")
    return "";
  return digest;
}

std::string NXCastFoundationTool::getHid() {
  std::string idfa = getIDFA();
  if (!idfa.empty()) return "3" + upperCased(md5Hex(upperCased(idfa)));
  return "4" + upperCased(md5Hex(upperCased(getUUID())));
}

std::string NXCastFoundationTool::getLocal_stamp() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return std::to_string(ms);
}

std::string NXCastFoundationTool::getSessionID() {
  return upperCased(md5Hex(upperCased(getCU64() + getLocal_stamp())));
}

std::string NXCastFoundationTool::getUrlId(const std::optional<std::string>& prefix) {
  std::string out = prefix ? *prefix : getSessionID();
  for (int i = 0; i < 6; ++i) out.push_back(static_cast<char>('A' + randombytes_uniform(26)));
  return out;
}

std::string NXCastFoundationTool::getMediaUuId(const std::string& sessionId,
                                               const std::string& content) {
  return md5Hex(sessionId + formatText("%f", nowSeconds()) + content);
}

std::optional<std::string> NXCastFoundationTool::stringToMD5(
    const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return md5Hex(*text);
}

std::string NXCastFoundationTool::stringToMD5WithData(const std::vector<uint8_t>& bytes) {
  return md5Hex(bytes.data(), bytes.size());
}

std::optional<std::string> NXCastFoundationTool::MD5For16Bate(
    const std::optional<std::string>& text) {
  auto digest = stringToMD5(text);
  if (!digest || digest->size() < 25) return std::nullopt;
  return digest->substr(8, 16);
}

size_t NXCastFoundationTool::textLength(const std::string& utf8) { return utf16(utf8).size(); }

int32_t NXCastFoundationTool::intFNVHash(const std::string& utf8) {
  uint32_t h = 2166136261u;
  for (char16_t u : utf16(utf8)) h = (h ^ u) * 16777619u;
  auto sar = [](uint32_t v, int n) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> n); };
  h += h << 13;
  h ^= sar(h, 7);
  h += h << 3;
  h ^= sar(h, 17);
  h += h << 5;
  return static_cast<int32_t>(h);
}

std::optional<std::string> NXCastFoundationTool::parseMd5L16ToLong(
    const std::optional<std::string>& hex) {
  if (!hex || hex->empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : lowerCased(*hex)) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return std::to_string(static_cast<int64_t>(value));
}

std::optional<std::string> NXCastFoundationTool::stringToXOR(const std::string& text,
                                                             const std::string& key) {
  // With no key bytes there is nothing to mix in: the text stays as it is.
  if (key.empty()) return text;
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<char>(text[i] ^ key[i % key.size()]);
  if (!validUtf8(out)) return std::nullopt;
  return out;
}

int cylindricalDisplacementEncrypt(const char* input, const char* columnOrder, char** result) {
  if (result) *result = nullptr;
  if (!columnOrder || !*columnOrder) {
    MIV_ERROR("列数为空");
    return -1;
  }
  if (!input || !*input) {
    MIV_ERROR("被加密字符串为空");
    return -1;
  }
  size_t L = std::strlen(columnOrder), n = std::strlen(input);
  char* out = static_cast<char*>(std::malloc(n + 1));
  if (!out) {
    MIV_ERROR("encrypted分配空间失败");
    return -1;
  }
  size_t pos = 0;
  for (size_t k = 0; k < L; ++k) {
    size_t c = 0;
    while (c < L && rankOf(columnOrder[c]) != static_cast<int>(k)) ++c;
    if (c == L) {
      MIV_ERROR("columOrder列序不是可排序为自然数序列");
      std::free(out);
      return -1;
    }
    for (size_t cell = c; cell < n; cell += L) out[pos++] = input[cell];
  }
  out[pos] = '\0';
  if (result)
    *result = out;
  else
    std::free(out);
  return 0;
}

int cylindricalDisplacementDecrypt(const char* input, const char* columnOrder, char** result) {
  if (result) *result = nullptr;
  if (!columnOrder || !*columnOrder) {
    MIV_ERROR("列数为空");
    return -1;
  }
  if (!input || !*input) {
    MIV_ERROR("被加密字符串为空");
    return -1;
  }
  size_t L = std::strlen(columnOrder), n = std::strlen(input);
  char* out = static_cast<char*>(std::calloc(n + 1, 1));
  if (!out) {
    MIV_ERROR("temDecrypt分配空间失败");
    return -1;
  }
  size_t pos = 0;
  for (size_t k = 0; k < L; ++k) {
    size_t c = 0;
    while (c < L && rankOf(columnOrder[c]) != static_cast<int>(k)) ++c;
    // Only valid orders reach this routine; an invalid one is refused rather
    // than read past the input.
    if (c == L) {
      MIV_ERROR("columOrder列序不是可排序为自然数序列");
      std::free(out);
      return -1;
    }
    for (size_t cell = c; cell < n; cell += L) out[cell] = input[pos++];
  }
  if (result)
    *result = out;
  else
    std::free(out);
  return 0;
}

std::optional<std::string> NXCastFoundationTool::cylindricalDisplacementEncryptWithString(
    const std::optional<std::string>& text, const std::string& columnOrder) {
  if (!text || text->empty()) return std::nullopt;
  std::string encoded = percentEncodeQuery(*text);
  char* out = nullptr;
  if (cylindricalDisplacementEncrypt(encoded.c_str(), columnOrder.c_str(), &out) != 0)
    return std::nullopt;
  std::string r(out);
  std::free(out);
  return r;
}

std::optional<std::string> NXCastFoundationTool::cylindricalDisplacementDecryptWithString(
    const std::optional<std::string>& text, const std::string& columnOrder) {
  if (!text || text->empty()) return std::nullopt;
  char* out = nullptr;
  if (cylindricalDisplacementDecrypt(text->c_str(), columnOrder.c_str(), &out) != 0)
    return std::nullopt;
  std::string r(out);
  std::free(out);
  return percentDecode(r);
}

}  // namespace casting
