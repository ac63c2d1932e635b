#pragma once
// The casting framework's own log, apart from the session layer's MIVLog:
// the facade's and the cast-code client's lines go to its logging facility,
// which writes them into the file logger the shared facade adds on creation
// (until then they go nowhere). They never reach the facade's delegate, which
// hears only the session layer's lines. A few lines go to the system log
// (standard error here) instead, where the framework writes them there.
#include <filesystem>
#include <optional>
#include <string>

namespace casting {

class BKLog {
 public:
  static void info(const std::string& line);
  static void error(const std::string& line);
  static void system(const std::string& line);

  // Adds the file logger, once: later calls keep the first and return its
  // file. None, with nothing added, when the file cannot be opened.
  static std::optional<std::filesystem::path> addFileLogger(
      const std::filesystem::path& file = defaultFile());
  // $XDG_STATE_HOME (else ~/.local/state) + "/velacord/BeamKitCast.log".
  static std::filesystem::path defaultFile();
};

}  // namespace casting
