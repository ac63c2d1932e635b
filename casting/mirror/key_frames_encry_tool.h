#pragma once
// Encrypts a key frame in place for the box: after the first NAL unit's
// length and header byte (offset 5), about half the frame in whole 16-byte
// blocks, with the connection's media AES session; the session's vector
// carries over to the next key frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "casting/mirror/media_aes_session.h"

namespace casting {

class MVKeyFramesEncryTool {
 public:
  // The number of bytes from offset 5 on that are encrypted: ((L - 5) / 32) * 16.
  static size_t encryptedLength(size_t frameLength);
  // False, with the frame untouched, without a session: such a frame must
  // not go out as if it were encrypted.
  static bool keyFramesEncry(std::vector<uint8_t>& frame,
                             const std::shared_ptr<MediaAesSession>& session);
};

}  // namespace casting
