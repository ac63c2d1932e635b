#pragma once
// What the dev host answers when the AR settings ask the user to pick a
// picture: the dev host has no file dialog, so the picks are scripted.
// VELACORD_PICKED_PICTURES holds the paths (joined by ':'), one used per ask,
// the last one again once they run out; without any the user picks nothing.
#include <optional>
#include <string>
#include <vector>

namespace devhost {

class PicturePicker {
 public:
  explicit PicturePicker(std::vector<std::string> pictures);
  static PicturePicker fromEnvironment();

  // A path the app may open, an empty path when nothing is scripted (the
  // dialog closed without a pick), or the error the host answers:
  // "bad_picture" for a path that is not absolute or not a readable regular
  // file (no symlink, at most kMaxBytes).
  struct Pick {
    std::optional<std::string> path;
    std::string code;
    std::string message;
  };
  Pick pick();

  static constexpr long long kMaxBytes = 32LL * 1024 * 1024;

 private:
  std::vector<std::string> pictures_;
  size_t next_ = 0;
};

}  // namespace devhost
