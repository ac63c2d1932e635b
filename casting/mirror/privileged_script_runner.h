#pragma once
// PrivilegedScriptRunner: runs a shell script of the casting resources as a
// one-shot job once an authorization is held. Here the authorization is
// polkit's answer for this process, asked with user interaction allowed so
// the desktop's authentication agent asks for an administrator's
// credentials, and the job is a child process: pkexec running "/bin/sh" with
// the script's path and the converted arguments, each its own argument (no
// shell line is built from them). Tests set their own authorization and run
// the job as themselves. Arguments "#$=VAR", "#$?KEY", "#$APPLICATION_PATH" and
// "#$RESOURCE_PATH" are filled in from the environment, the settings and the
// main bundle's resources folder, where the script lies too.
#include <sys/types.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/property_list.h"

namespace casting {

struct PrivilegedScriptSettings {
  // The main bundle; what these leave empty the host application's bundle
  // (NXCastFoundationTool::bundleInfo) fills in: its folder is the running
  // program's, its information entries its identifier, short version and
  // display name.
  std::string applicationPath;
  defaults::Value infoPlist = defaults::Value::dict();
  std::string labelPrefix = "org.velacord.casting";  // when there is no bundle identifier
  std::string bundleIdentifier;
  // The administrator right: polkit's right to run a program as root, the
  // one the root runner asks for again when it starts the job.
  std::string right = "org.freedesktop.policykit.exec";
  std::string authorityCheck = "/usr/bin/pkcheck";
  // Runs "/bin/sh", the script and its arguments as root; empty runs them as
  // this user.
  std::vector<std::string> rootRunner = {"/usr/bin/pkexec"};
  // Grants (true) or refuses the administrator right; null refuses.
  std::function<bool()> authorise = askPolkit;

  // True only when polkit grants `right` to this process; false when the
  // user dismisses the dialog, is refused, or there is no polkit to ask.
  static bool askPolkit();
  static PrivilegedScriptSettings& current();
};

class PrivilegedScriptRunner {
 public:
  using Argument = std::optional<std::string>;

  PrivilegedScriptRunner(std::string scriptName, std::optional<std::string> jobName = std::nullopt);
  ~PrivilegedScriptRunner();
  PrivilegedScriptRunner(const PrivilegedScriptRunner&) = delete;
  PrivilegedScriptRunner& operator=(const PrivilegedScriptRunner&) = delete;

  bool authorise();
  void deauthorise();
  int32_t setTimeout(int32_t seconds);
  void setRedirect(std::optional<std::string> stdoutPath, std::optional<std::string> stderrPath);
  bool startScript(const std::array<Argument, 8>& arguments);
  void stopScript();
  bool isRunning();
  // Returns when the job has ended, or false once the time-out has passed
  // (the job is then stopped).
  bool wait();
  // True when the job ended without the script having run: the root runner
  // refused it (pkexec's exit status 126, the dialog dismissed, or 127, not
  // authorised or the program could not be run). A script that exits on its
  // own is not refused; under a root runner a script's own 126 or 127 cannot
  // be told from a refusal and counts as one.
  bool refused() const { return m_refused; }
  // Reads one line (up to a newline or a NUL, not kept) from `fd` within
  // `timeoutSeconds` plus one second; false on time-out or on a descriptor
  // that cannot be watched.
  static bool readLine(std::string& out, int fd, int32_t timeoutSeconds);

  const std::string& label() const { return m_scriptLabel; }
  int32_t timeout() const { return m_timeout; }
  pid_t pid() const { return m_scriptPid; }

  // The arguments as the script receives them; absent ones are left out.
  static std::vector<std::string> convertArguments(const std::array<Argument, 8>& arguments);

 private:
  std::string m_scriptName;
  std::string m_scriptLabel;
  std::optional<std::string> m_stdoutPath, m_stderrPath;
  bool m_isAuthorised = false;
  int32_t m_timeout = 20;
  bool m_isScriptRunning = false;
  pid_t m_scriptPid = 0;
  bool m_throughRootRunner = false;  // the job was started through the root runner
  bool m_refused = false;
};

}  // namespace casting
