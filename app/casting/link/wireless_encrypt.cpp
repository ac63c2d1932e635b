#include "app/casting/link/wireless_encrypt.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <memory>
#include <stdexcept>

#include "app/services/dynamics_manager.h"
#include "app/services/log_util.h"

namespace {

constexpr char kTag[] = "QZWirelessEncrypt";
constexpr char kKeyConfig[] = ":tvbox_setting/uibc_tcp_server/sk";

std::string& keyText() {
  static std::string* key = new std::string();
  return *key;
}

}  // namespace

const std::string& WirelessEncrypt::iv() { return configuredLinkIv(); }

QCoro::Task<void> WirelessEncrypt::initConfig() {
  const std::string key = co_await dynamics_manager::getStringConfig(kKeyConfig);
  if (key.empty()) co_return;
  keyText() = key;
  LogUtil::info(kTag, "get encrypt key");
}

bool WirelessEncrypt::existEncryptKey() { return !keyText().empty(); }

std::optional<std::string> WirelessEncrypt::encryptAES(const std::string& text) {
  try {
    return base64Encode(aesCbcEncrypt(keyText(), iv(), text));
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("encrypt error: ") + e.what());
  }
  return std::nullopt;
}

std::optional<std::string> WirelessEncrypt::decryptAES(const std::string& text) {
  try {
    const std::string plain = aesCbcDecrypt(keyText(), iv(), base64Decode(text));
    // Malformed sequences are replaced, not refused: the message still counts.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArrayView(plain.data(), static_cast<qsizetype>(plain.size())));
    return decoded.toStdString();
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("decrypt error: ") + e.what());
  }
  return std::nullopt;
}

void WirelessEncrypt::resetForTest() { keyText().clear(); }
