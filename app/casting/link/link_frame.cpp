#include "app/casting/link/link_frame.h"

#include "platform/bounded_json/bounded_json.h"

namespace cast_link {

std::vector<std::string> LineSplitter::push(std::string_view chunk) {
  std::vector<std::string> lines;
  while (!chunk.empty()) {
    const size_t end = chunk.find('\n');
    const std::string_view part = chunk.substr(0, end);
    if (!skipping_) {
      if (pending_.size() + part.size() > kMaxLineBytes) {
        // Too long to be a frame: drop it up to its line feed.
        pending_.clear();
        skipping_ = true;
        ++dropped_;
      } else {
        pending_.append(part);
      }
    }
    if (end == std::string_view::npos) break;
    if (!skipping_ && !pending_.empty()) lines.push_back(std::move(pending_));
    pending_.clear();
    skipping_ = false;
    chunk.remove_prefix(end + 1);
  }
  return lines;
}

std::string encodeFrame(int64_t timestamp, const std::optional<std::string>& message) {
  nlohmann::ordered_json frame = {{"timestamp", timestamp}, {"message", message.value_or("")}};
  return bounded_json::dump(frame) + "\n";
}

}  // namespace cast_link
