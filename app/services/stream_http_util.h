#pragma once
// Streamed answers of the model platform: "data:" lines carrying JSON events,
// read piece by piece as they arrive, an event cut between pieces joined
// again.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/http_client.h"

// The stream's bytes are not UTF-8.
class StreamEncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A line of the stream grew past StreamHttpUtil::kMaxLineBytes.
class StreamLineTooLong : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StreamHttpUtil {
 public:
  // No event of the model platform comes near this; a longer line is no
  // answer and would only grow the tail.
  static constexpr size_t kMaxLineBytes = 1 << 20;
  using Callback = std::function<void(const std::vector<nlohmann::ordered_json>& events)>;

  explicit StreamHttpUtil(HttpClient& client) : client_(client) {}

  // Posts the body as JSON text and calls back with every event so far after
  // each piece. Returns the answer's status, heads and, when it held no
  // event, its text.
  QCoro::Task<HttpResponse> startStreamingRequest(std::string url, nlohmann::ordered_json body,
                                                  Callback callback);

  // One piece of bytes; the events it completes are appended. Each byte is
  // scanned once, however the line is cut into pieces.
  void addPiece(const std::string& bytes);
  const std::vector<nlohmann::ordered_json>& events() const { return events_; }
  const std::optional<std::string>& tail() const { return tail_; }
  // Bytes of the answer that were no event line (an error object, say).
  const std::string& otherText() const { return otherText_; }

 private:
  // Where the scan of the unfinished data line stands.
  struct LineScan {
    size_t scanned = 0;
    size_t brace = std::string::npos;  // the event's first "{"
    int depth = 0;
    bool inString = false;
    bool escape = false;
    bool settled = false;  // the object closed and was tried
  };
  void takeLine(std::string line, bool last);
  // Appends the JSON object that starts at `brace`; false when it is none.
  bool takeEvent(const std::string& line, size_t brace);

  HttpClient& client_;
  LineScan scan_;
  std::vector<nlohmann::ordered_json> events_;
  std::optional<std::string> tail_;
  std::string pendingBytes_;  // a UTF-8 sequence cut by the piece boundary
  std::string otherText_;
};
