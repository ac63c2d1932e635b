#pragma once
// NXIpConvertTool: a receiver box's IPv4 address (and port) as the short cast
// code the box shows, and a typed code back to an address. A code carries only
// the address's trailing fields; the leading ones come from this computer's
// own address on the casting interface, so a code resolves only within the
// box's network. Stateless; any thread.
#include <cstdint>
#include <optional>
#include <string>

namespace casting {

struct IpAndPort {
  std::string ip;
  std::string port;
  bool operator==(const IpAndPort&) const = default;
};

class NXIpConvertTool {
 public:
  // The interface whose IPv4 address is this computer's, by setting; without
  // one, the interface the foundation tools answer for as "en0".
  static constexpr const char* kInterfaceNameKey = "NXIpConvertToolInterfaceName";
  static constexpr const char* kDefaultInterfaceName = "en0";

  static std::optional<std::string> convertIP2CastCode(const std::string& ip);
  static std::optional<std::string> convertCastCode2IP(const std::string& code);
  static std::optional<std::string> ipAndPortConvertToSixChar(const std::string& ip,
                                                              const std::string& port);
  static std::optional<IpAndPort> convertSixStringToIpAndPort(const std::string& code);
  static std::optional<std::string> ipConvertToLowChar(const std::string& ip,
                                                       const std::string& port);
  static std::optional<IpAndPort> convertStringToIpAndPort(const std::string& code);

  // The casting interface's IPv4 address (the last one it lists), or "error".
  static std::string getIPAddress();

  // Five base-36 digits; 0 and below give "00000", values past the width
  // keep their low digits.
  static std::string convertIntegerToString36(int64_t n);
  // -1 for more than five characters or a character outside the alphabet.
  static int64_t stringToInteger36(const std::string& text);
  static std::string convertIntegerToString(int64_t n);
  static int64_t stringToInteger(const std::string& text);

  // The whole text matches "\d+.\d+.\d+.\d+", its dots standing for any
  // character but a line end: "1x2x3x4" and "999.1.1.1" pass.
  static bool isIP(const std::string& text);
  static bool isCorrectPort(const std::string& text);
  static bool isOfficeCorrectPort(const std::string& text);
  static bool isFiveRightCode(const std::string& text);
  static bool isSixLowChar(const std::string& text);
  static bool isNinePureDigitalLocalRules(const std::string& text);
  static bool isSixPureDigitalLocalRules(const std::string& text);

  // The encoders with the random draw given (tests): the salt 0 to 70 and
  // the divisor 66 to 99.
  static std::optional<std::string> sixCharWithSalt(const std::string& ip, const std::string& port,
                                                    uint32_t salt);
  static std::optional<std::string> nineDigitsWithDivisor(const std::string& ip,
                                                          const std::string& port,
                                                          uint32_t divisor);
};

}  // namespace casting
