#pragma once
// Whole text-protocol messages (a head up to its empty line, then as many
// body bytes as the head's Content-Length says) cut off the front of a byte
// stream from a peer. Bytes in front of a message's first word are skipped;
// the length is read from the head only: the digits after the colon and its
// blanks, within `lengthWindow` characters of the colon when one is given.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace casting {

class MessageReassembly {
 public:
  // Appends `data` to `buffer` and returns the whole messages at its front;
  // what is left waits for more. `starts` are the words a message may begin
  // with.
  static constexpr size_t kWholeLine = static_cast<size_t>(-1);
  // `eachRound` sees the buffer at the start of every round: once the new
  // bytes are in, then after each message or junk run is taken off while
  // bytes remain.
  using RoundObserver = std::function<void(const std::vector<uint8_t>& buffer)>;
  static std::vector<std::vector<uint8_t>> cut(std::vector<uint8_t>& buffer,
                                               const std::vector<uint8_t>& data,
                                               std::initializer_list<std::string_view> starts,
                                               size_t lengthWindow = kWholeLine,
                                               const RoundObserver& eachRound = nullptr);
};

}  // namespace casting
