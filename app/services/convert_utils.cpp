#include "app/services/convert_utils.h"

#include <QDateTime>
#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>
#include <limits>

#include "app/services/call_stack.h"
#include "app/services/log_util.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

std::string trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::string twoDigits(int64_t value) {
  return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

std::string formatLocal(int64_t ms, const char* pattern) {
  if (ms == 0) return "-";
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QString::fromLatin1(pattern)).toStdString();
}

}  // namespace

std::vector<std::string> splitOnDot(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

namespace {

// An optional sign and digits of `base`, nothing else (overflow gives none).
std::optional<int64_t> signedDigits(const std::string& text, int base) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (base == 16) {
    if (text.size() - pos <= 2 || text[pos] != '0' ||
        (text[pos + 1] != 'x' && text[pos + 1] != 'X'))
      return std::nullopt;
    pos += 2;
  }
  if (pos >= text.size()) return std::nullopt;
  // Parsed as unsigned so that the most negative value still fits.
  uint64_t magnitude = 0;
  const char* first = text.data() + pos;
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, magnitude, base);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  if (negative) {
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

}  // namespace

std::optional<int64_t> tryParseInt(const std::string& input) {
  const std::string text = trimmed(input);
  if (auto hex = signedDigits(text, 16)) return hex;
  return signedDigits(text, 10);
}

int64_t parseInt(const std::string& text) {
  auto value = tryParseInt(text);
  if (!value) throw FormatError("not an integer: \"" + text + "\"");
  return *value;
}

std::optional<double> tryParseDouble(const std::string& input) {
  const std::string text = trimmed(input);
  if (text.empty()) return std::nullopt;
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "Infinity" || text == "+Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  const char* first = text.data();
  if (*first == '+') ++first;
  // The number grammar spells the specials only as above; from_chars would
  // also take "inf", "infinity" and "nan" in any case.
  const char lead = *first == '-' ? first[1] : *first;
  if (std::isalpha(static_cast<unsigned char>(lead))) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

double parseDouble(const std::string& text) {
  auto value = tryParseDouble(text);
  if (!value) throw FormatError("not a number: \"" + text + "\"");
  return *value;
}

std::string ConvertUtils::textForm(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  return bounded_json::dump(value);
}

void ConvertUtils::tryCatch(const std::function<void()>& callback) {
  try {
    callback();
  } catch (const std::exception& e) {
    // A C++ exception keeps no stack of its own: the one that caught it is told.
    LogUtils::e("ConvertUtils", std::string(e.what()) + "; " + callStack());
  } catch (...) {
    LogUtils::e("ConvertUtils", "unknown error; " + callStack());
  }
}

int64_t StringUtil::toInt(const std::string& text, int64_t defaultValue) {
  return text.empty() ? defaultValue : parseInt(text);
}

bool StringUtil::toBool(const std::string& text) { return !text.empty() && parseInt(text) > 0; }

double StringUtil::toDouble(const std::string& text) {
  return text.empty() ? 0 : parseDouble(text);
}

bool StringUtil::equalsIgnoreCase(const std::string& text,
                                  const std::optional<std::string>& other) {
  if (!other) return true;
  return QString::fromStdString(text).toLower() == QString::fromStdString(*other).toLower();
}

std::optional<std::string> StringUtil::getSubstringBeforeDot(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const auto parts = splitOnDot(text);
  if (parts.size() < 5) return std::nullopt;
  return parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
}

std::optional<bool> StringUtil::greaterThanDotTypeVersion(const std::string& text,
                                                          const std::string& other) {
  const auto mine = splitOnDot(text);
  const auto theirs = splitOnDot(other);
  if (mine.size() != theirs.size()) return std::nullopt;
  for (size_t i = 0; i < mine.size(); ++i) {
    const int64_t a = parseInt(mine[i]);
    const int64_t b = parseInt(theirs[i]);
    if (a != b) return a > b;
  }
  return false;
}

int64_t stringToInt(const std::optional<std::string>& text, int64_t defaultValue) {
  return !text || text->empty() ? defaultValue : parseInt(*text);
}

bool stringToBool(const std::optional<std::string>& text) {
  return text && !text->empty() && parseInt(*text) > 0;
}

std::string TextOverflowUtil::toCharacterBreakStr(const std::string& text) {
  if (text.empty()) return text;
  const QString source = QString::fromStdString(text);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, source);
  QString out;
  qsizetype start = 0;
  for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
    if (next == 0) continue;
    out += source.mid(start, next - start);
    out += QChar(0x200B);
    start = next;
  }
  return out.toStdString();
}

std::string IntFit::formatTime(int64_t ms) {
  const int64_t s = ms / 1000;
  const int64_t hours = s / 3600;
  const int64_t minutes = (s % 3600) / 60;
  const int64_t seconds = s % 60;
  const std::string tail = twoDigits(minutes) + ":" + twoDigits(seconds);
  return hours == 0 ? tail : twoDigits(hours) + ":" + tail;
}

std::string DateUtil::getHourMinute(int64_t ms) { return formatLocal(ms, "HH:mm"); }

std::string DateUtil::formatElapsedTime(int64_t seconds) {
  return IntFit::formatTime(std::max<int64_t>(seconds, 0) * 1000);
}

std::string DateUtil::getYearMonthDayHour(int64_t ms) {
  return formatLocal(ms, "yyyy-MM-dd HH:mm");
}

std::string HexColor::toHex(uint32_t argb, bool showAlpha) {
  char buffer[10];
  if (showAlpha) {
    std::snprintf(buffer, sizeof buffer, "#%08X", argb);
  } else {
    std::snprintf(buffer, sizeof buffer, "#%06X", argb & 0xFFFFFFu);
  }
  return buffer;
}

uint32_t FrontWebViewUtils::hexToColor(const std::string& input) {
  const std::string digits = !input.empty() && input[0] == '#' ? input.substr(1) : input;
  if (digits.size() != 6 && digits.size() != 8) return 0xFFFDFDFDu;
  uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) {
    throw FormatError("not a hexadecimal colour: \"" + input + "\"");
  }
  return digits.size() == 6 ? 0xFF000000u | value : value;
}

std::string chooseDimensionForIconUrl(const std::string& url) {
  const size_t dot = url.rfind('.');
  // Without a dot there is no extension to put the size before.
  const std::string result =
      dot == std::string::npos ? url : url.substr(0, dot) + "_42_42" + url.substr(dot);
  LogUtil::waring("", "chooseDimensionForIconUrl " + result);
  return result;
}
