/*
 * Turns received chunks into lines, or into an unterminated frame once it is whole JSON, and
 * writes outgoing frames. The splitter keeps the unfinished text and the offset of the newest
 * chunk in it; takeWhole relies on that offset, so it belongs after each push.
 */
#include "app/casting/link/link_frame.h"

#include "platform/bounded_json/bounded_json.h"

namespace cast_link {

std::vector<std::string> LineSplitter::push(std::string_view chunk) {
  std::vector<std::string> lines;
  lastChunkAt_ = pending_.size();
  while (!chunk.empty()) {
    const size_t end = chunk.find('\n');
    pending_.append(chunk.substr(0, end));
    if (end == std::string_view::npos) break;
    if (!pending_.empty()) lines.push_back(std::move(pending_));
    // A moved-from string has no specified content, so it is cleared before the next line is built
    // in it.
    pending_.clear();
    lastChunkAt_ = 0;
    chunk.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> LineSplitter::takeWhole(std::string* dropped) {
  // Only a text ending as an object is tried, so a long line is not parsed
  // again for every piece of it.
  const auto whole = [](std::string_view text) {
    return !text.empty() && text.back() == '}' &&
           !bounded_json::parse<nlohmann::ordered_json>(text).is_discarded();
  };
  std::optional<std::string> taken;
  if (whole(pending_)) {
    taken = std::move(pending_);
  } else if (lastChunkAt_ > 0 && lastChunkAt_ < pending_.size() &&
             whole(std::string_view(pending_).substr(lastChunkAt_))) {
    // With "junk}" pending and {"a":1} as the last chunk, the offset is 5: "junk}" is dropped and
    // the object taken.
    if (dropped) *dropped = pending_.substr(0, lastChunkAt_);
    taken = pending_.substr(lastChunkAt_);
  } else {
    return std::nullopt;
  }
  pending_.clear();
  lastChunkAt_ = 0;
  return taken;
}

std::string encodeFrame(int64_t timestamp, const std::optional<std::string>& message) {
  nlohmann::ordered_json frame = {{"timestamp", timestamp}, {"message", message.value_or("")}};
  return bounded_json::dump(frame) + "\n";
}

}  // namespace cast_link
