#include "app/casting/link/link_frame.h"

#include "platform/bounded_json/bounded_json.h"

namespace cast_link {

std::vector<std::string> LineSplitter::push(std::string_view chunk) {
  std::vector<std::string> lines;
  while (!chunk.empty()) {
    const size_t end = chunk.find('\n');
    pending_.append(chunk.substr(0, end));
    if (end == std::string_view::npos) break;
    if (!pending_.empty()) lines.push_back(std::move(pending_));
    pending_.clear();
    chunk.remove_prefix(end + 1);
  }
  return lines;
}

std::string encodeFrame(int64_t timestamp, const std::optional<std::string>& message) {
  nlohmann::ordered_json frame = {{"timestamp", timestamp}, {"message", message.value_or("")}};
  return bounded_json::dump(frame) + "\n";
}

}  // namespace cast_link
