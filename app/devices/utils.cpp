#include "app/devices/utils.h"

#include <QByteArray>
#include <QStringDecoder>
#include <cctype>

namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

}  // namespace

std::string Utils::base64Decode(const std::string& text) {
  std::string input;
  input.reserve(text.size());
  for (char c : text) input.push_back(std::isspace(static_cast<unsigned char>(c)) ? '-' : c);

  size_t end = input.size();
  size_t padding = 0;
  while (end > 0 && input[end - 1] == '=' && padding < 2) {
    --end;
    ++padding;
  }
  if (padding && input.size() % 4 != 0) throw RouteDataFormatError("Base64 padding is misplaced");
  if (end % 4 == 1) throw RouteDataFormatError("Base64 text has an impossible length");

  std::string bytes;
  bytes.reserve(end * 3 / 4);
  uint32_t buffer = 0;
  int bits = 0;
  for (size_t i = 0; i < end; ++i) {
    const int v = sextet(input[i]);
    if (v < 0) throw RouteDataFormatError("not a Base64 character at " + std::to_string(i));
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8(QByteArray::fromStdString(bytes));
  if (utf8.hasError()) throw RouteDataFormatError("route data is not UTF-8");
  (void)decoded;
  return bytes;
}
