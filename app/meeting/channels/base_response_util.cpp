#include "app/meeting/channels/base_response_util.h"

#include <algorithm>
#include <vector>

#include "app/meeting/channels/signalling_reader.h"
#include "app/services/log_util.h"

namespace {

constexpr char kTag[] = "BaseResponseUtil";

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + separator.size();
  }
}

std::string trimmed(const std::string& text) {
  const auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0;
  size_t e = text.size();
  while (b < e && space(text[b])) ++b;
  while (e > b && space(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// An empty number field stands for 0.
int64_t numberOrZero(const std::string& text, const char* what) {
  return text.empty() ? 0 : decimalInteger(text, what);
}

}  // namespace

std::optional<BaseResponse> BaseResponseUtil::createResponse(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const size_t blank = text.find("\r\n\r\n");
  const std::string headPart = blank == std::string::npos ? text : text.substr(0, blank);
  // Without the empty line there is no body: every line is a head line.
  std::optional<std::string> body;
  if (blank != std::string::npos) body = trimmed(text.substr(blank + 4));
  std::vector<std::string> lines = split(headPart, "\r\n");
  for (auto& line : lines) line = trimmed(line);
  const auto first = split(lines.front(), " ");
  if (first.size() != 4) {
    LogUtil::waring(kTag, "createResponse error Response!");
    return std::nullopt;
  }
  BaseResponse r;
  r.superCommand = first[0];
  r.version = first[1];
  r.type = first[2];
  // A number that is no decimal integer fails the parse: the caller gets
  // the format error instead of a record.
  r.seq = numberOrZero(trimmed(first[3]), "sequence number");
  HeadMap heads;
  for (size_t i = 1; i < lines.size(); ++i) {
    // A head line is exactly "key:value": a line without a colon or with a
    // second one (an empty line among the heads, a value holding a colon)
    // is not one.
    const auto parts = split(lines[i], ":");
    if (parts.size() != 2) {
      LogUtil::waring(kTag, "协议错误！main form line");
      continue;
    }
    const std::string& rawKey = parts[0];
    const std::string& rawValue = parts[1];
    const std::string key = trimmed(rawKey);
    const std::string value = trimmed(rawValue);
    if (key == "code") {
      r.code = numberOrZero(value, "code");
    } else if (key == "method") {
      r.command = value;
    } else if (key == "content-length") {
      r.contentLength = numberOrZero(value, "content-length");
    } else if (key == "content-type") {
      r.contentType = value;
    } else {
      heads.set(rawKey, rawValue);
    }
  }
  r.responseHead = std::move(heads);
  r.commandBody = body;
  return r;
}
