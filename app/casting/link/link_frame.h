#pragma once
// Frames of the receiver box's control link: one JSON line
// {"timestamp", "message"} per message, "message" being the encrypted inner
// JSON object, which repeats the timestamp.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bounded_json/bounded_json.h"

namespace cast_link {

// Cuts the byte stream into lines at line feeds, whatever the chunks are,
// keeping the unfinished line however long it grows (std::bad_alloc when
// memory runs out).
class LineSplitter {
 public:
  // The lines completed by `chunk`, without their line feeds; empty lines
  // are left out.
  std::vector<std::string> push(std::string_view chunk);
  // A box may end a frame with its write instead of a line feed. The
  // unfinished line when it ends as an object and is whole JSON; else the
  // last chunk's part of it when that alone is, the bytes before it (a write
  // that never became a frame) then going to `dropped`. What is taken is
  // forgotten; a line cut by the connection stays until its end arrives.
  std::optional<std::string> takeWhole(std::string* dropped);

 private:
  std::string pending_;
  // Where the last chunk's bytes begin in `pending_`.
  size_t lastChunkAt_ = 0;
};

// The frame's JSON text with its line feed; "message" is "" when the
// encryption gave nothing.
std::string encodeFrame(int64_t timestamp, const std::optional<std::string>& message);

// A frame's inner message, or the reason it was refused (one of "recv decode
// is null", "recv encData is null", "recv decrypt data is null", "recv
// message is null", "recv verify timestamp error").
struct Decoded {
  std::optional<nlohmann::ordered_json> message;
  std::string error;
};
template <typename Decrypt>
Decoded decodeFrame(const std::string& line, Decrypt decrypt) {
  using Json = nlohmann::ordered_json;
  const Json frame = bounded_json::parse<Json>(line);
  if (!frame.is_object()) return {std::nullopt, "recv decode is null"};
  const auto stamp = frame.find("timestamp");
  const auto message = frame.find("message");
  if (stamp == frame.end() || !stamp->is_number_integer() || message == frame.end() || !message->is_string())
    return {std::nullopt, "recv encData is null"};
  const std::optional<std::string> plain = decrypt(message->get<std::string>());
  if (!plain) return {std::nullopt, "recv decrypt data is null"};
  Json inner = bounded_json::parse<Json>(*plain);
  if (!inner.is_object()) return {std::nullopt, "recv message is null"};
  const auto innerStamp = inner.find("timestamp");
  if (innerStamp == inner.end() || !innerStamp->is_number_integer() || *innerStamp != *stamp)
    return {std::nullopt, "recv verify timestamp error"};
  return {std::move(inner), ""};
}

}  // namespace cast_link
