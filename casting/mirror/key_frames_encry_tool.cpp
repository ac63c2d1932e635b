#include "casting/mirror/key_frames_encry_tool.h"

namespace casting {

size_t MVKeyFramesEncryTool::encryptedLength(size_t frameLength) {
  if (frameLength < 5 || frameLength > INT32_MAX) return 0;
  return (frameLength - 5) / 32 * 16;
}

bool MVKeyFramesEncryTool::keyFramesEncry(std::vector<uint8_t>& frame,
                                          const std::shared_ptr<MediaAesSession>& session) {
  if (!session) return false;
  const size_t n = encryptedLength(frame.size());
  if (n > 0) session->encryptCbc(frame.data() + 5, n);
  return true;
}

}  // namespace casting
