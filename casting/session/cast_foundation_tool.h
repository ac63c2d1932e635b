#pragma once
// NXCastFoundationTool: what the sending computer says about itself on the
// link and in reports (the stable numbers CU and CU64, the hashed hardware id,
// session, URL and media ids) and the digests and scramblers behind them.
// Stateless apart from the values kept in the user defaults; any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace casting {

inline constexpr const char* kMVSDKVersion = "30205";
// The kit's application key with the report service.
inline constexpr const char* kMVAppId = "3002";

// What the host application's bundle would say about it. The integrator sets
// it once at start; empty texts read as absent.
struct BundleInfo {
  std::string identifier;
  std::string shortVersion;
  std::string displayName;
  // The bundle's resources folder, where the kit's resource bundle lies.
  std::string resourcePath;
};

class NXCastFoundationTool {
 public:
  static void setBundleInfo(BundleInfo info);
  static BundleInfo bundleInfo();
  // The host application's resources folder: the bundle's, else the folder
  // of the running program.
  static std::string mainBundleResourcePath();

  // Host and device.
  // The system's product version; off a Mac, the "ProductVersion" setting.
  static constexpr const char* kProductVersionKey = "ProductVersion";
  static constexpr const char* kDefaultProductVersion = "10.15.7";
  static std::optional<std::string> getSystemVersion();
  static std::string getDeviceModel();
  static std::string getIphoneName() { return ""; }
  static std::string getIphoneVersion() { return ""; }
  // The primary network interface's hardware address, "%02X:..:%02X".
  static std::optional<std::string> getMacAddress();
  // "name/ipv4" or "name/ipv6" to the numeric address of each interface that is up.
  static std::optional<std::map<std::string, std::string>> getIPAddresses();
  static std::string getDeviceIPAddress();
  static bool isValidatIP(const std::string& text);
  static long getCPUCount();
  static int64_t getTotalMemory();
  static std::string getPackage();
  static std::optional<std::string> getBundleIdentifier();
  static std::optional<std::string> getAppVersion();
  static std::string getSDKVersion() { return kMVSDKVersion; }
  static std::optional<std::string> getTuid();
  static std::optional<std::string> getWifiName() { return std::nullopt; }
  static std::optional<std::string> getBssid() { return std::nullopt; }
  static bool isMiVoAPP();
  static bool isMiVoDemoApp();

  // Identifiers.
  static std::string getUUID();
  static std::string getCU();
  static std::string getCU64();
  static std::string getIDFA();
  static std::string getHid();
  static std::string getLocal_stamp();
  static std::string getSessionID();
  static std::string getUrlId(const std::optional<std::string>& prefix);
  static std::string getMediaUuId(const std::string& sessionId, const std::string& content);

  // Digests and scramblers.
  static std::optional<std::string> stringToMD5(const std::optional<std::string>& text);
  static std::string stringToMD5WithData(const std::vector<uint8_t>& bytes);
  static std::optional<std::string> MD5For16Bate(const std::optional<std::string>& text);
  static int32_t intFNVHash(const std::string& utf8);
  // The length of a text as the platform's strings count it: UTF-16 units.
  static size_t textLength(const std::string& utf8);
  static std::optional<std::string> parseMd5L16ToLong(const std::optional<std::string>& hex);
  static std::optional<std::string> stringToXOR(const std::string& text, const std::string& key);
  static std::optional<std::string> cylindricalDisplacementEncryptWithString(
      const std::optional<std::string>& text, const std::string& columnOrder);
  static std::optional<std::string> cylindricalDisplacementDecryptWithString(
      const std::optional<std::string>& text, const std::string& columnOrder);
};

// The column transposition on zero-terminated byte texts: 0 and a new
// zero-terminated result that the caller frees with free(), or -1 and none.
int cylindricalDisplacementEncrypt(const char* input, const char* columnOrder, char** result);
int cylindricalDisplacementDecrypt(const char* input, const char* columnOrder, char** result);

// A new random UUID text, upper case with hyphens.
std::string newUUIDText();

// The MD5 digest of bytes as 32 lower-case hexadecimal digits.
std::string md5Hex(const void* data, size_t size);
inline std::string md5Hex(const std::string& text) { return md5Hex(text.data(), text.size()); }
std::string upperCased(std::string text);
std::string lowerCased(std::string text);
// Percent-encodes every byte outside the unreserved URL-query characters
// (letters, digits, "-._~" and the query's sub-delimiters).
std::string percentEncodeQuery(const std::string& text);
std::optional<std::string> percentDecode(const std::string& text);
// Percent-encodes every byte but letters, digits and "-._~": a query value
// whose "&", "#" and "+" stay part of it.
std::string percentEncodeComponent(const std::string& text);
// Percent-encodes the given ASCII characters and every byte above 127.
std::string percentEncodeCharacters(const std::string& text, const std::string& characters);
// The user's preferred languages ("en-US"), best first, at most six, from the
// locale environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); "en" when it names none.
std::vector<std::string> preferredLanguages();

}  // namespace casting
