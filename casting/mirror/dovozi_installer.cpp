#include "casting/mirror/dovozi_installer.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "casting/mirror/display_xfb_interface.h"
#include "casting/mirror/privileged_script_runner.h"
#include "casting/session/miv_log.h"
#include "platform/dispatch/queue.h"

namespace casting {
namespace {

// $XDG_STATE_HOME (else ~/.local/state) + "/velacord/casting".
std::string defaultLogDirectory() {
  std::filesystem::path base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* user = getpwuid(getuid());
      home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home) return {};
    base = std::filesystem::path(home) / ".local/state";
  }
  return (base / "velacord" / "casting").string();
}

// Set by setLogDirectory; empty reads the default when it is used, so it
// follows the environment of that moment.
std::string& chosenLogDirectory() {
  static std::string dir;
  return dir;
}

std::string logDirectory() {
  const std::string& chosen = chosenLogDirectory();
  return chosen.empty() ? defaultLogDirectory() : chosen;
}

// The output files are written by a root process: their folder is made
// private to this user when missing, and refused when another user owns it
// or may write to it (or it is a link). The error's text when refused.
std::optional<std::string> checkLogDirectory(const std::string& dir) {
  if (dir.empty()) return std::string("the installer has no output folder (no home folder)");
  std::filesystem::path made;
  for (const auto& part : std::filesystem::path(dir)) {
    made /= part;
    if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
      return formatText("cannot make the installer's output folder %s: %s", made.c_str(),
                        std::strerror(errno));
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0)
    return formatText("cannot read the installer's output folder %s: %s", dir.c_str(),
                      std::strerror(errno));
  if (!S_ISDIR(st.st_mode))
    return formatText("the installer's output folder %s is not a folder", dir.c_str());
  if (st.st_uid != getuid() && st.st_uid != 0)
    return formatText("the installer's output folder %s belongs to another user", dir.c_str());
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return formatText("the installer's output folder %s can be written by other users",
                      dir.c_str());
  return std::nullopt;
}

bool run(const char* action, const char* out, const char* err, const char* cancelled,
         const char* failed) {
  PrivilegedScriptRunner runner(DOVoziInstaller::kScript);
  if (!runner.authorise()) {
    MIV_ERROR(cancelled);
    return false;
  }
  const std::string dir = logDirectory();
  if (auto refused = checkLogDirectory(dir)) {
    MIV_ERROR(*refused);
    return false;
  }
  runner.setRedirect(dir + "/" + out, dir + "/" + err);
  if (!runner.startScript({std::string(action), std::string("#$APPLICATION_PATH"),
                           std::string("#$RESOURCE_PATH"), std::string("#$=USER"),
                           std::string("#$=HOME"), std::nullopt, std::nullopt, std::nullopt})) {
    MIV_ERROR(failed);
    return false;
  }
  if (!runner.wait()) return false;
  // The root runner asks for the right again as the job starts; its refusal
  // is a refused submission, not a script that ran.
  if (runner.refused()) {
    MIV_ERROR(failed);
    return false;
  }
  return true;
}

}  // namespace

void DOVoziInstaller::setLogDirectory(std::string dir) { chosenLogDirectory() = std::move(dir); }

bool DOVoziInstaller::doInstall() {
  // True once the script has run to its end; whether the device is there is
  // the output list's to tell.
  return run("install", "dovozi_install_stdout.txt", "dovozi_install_stderr.txt",
             "install Driver User Cancel Authorisation",
             "install Driver Failure,The kernel extension could not be installed on this "
             "computer.Please contact support for assistance.");
}

bool DOVoziInstaller::doRemove() {
  return run("remove", "dfu_install_stdout.txt", "dfu_install_stderr.txt",
             "uninstall Driver User Cancel Authorisation",
             "uninstall Driver FailedUser Cancel Authorisation,The kernel extension could not be "
             "removed from this computer.Please contact support for assistance");
}

bool DOVoziInstaller::needsInstall() { return !DisplayXFBInterface::isInstalled(); }

InstallerDesktop& InstallerDesktop::current() {
  static InstallerDesktop desktop;
  return desktop;
}

int64_t DOVoziInstaller::modalAlert(const std::string& message, const std::string& information,
                                    InstallerDesktop::AlertStyle style,
                                    const std::optional<std::string>& button0,
                                    const std::optional<std::string>& button1) {
  const auto& show = InstallerDesktop::current().showModalAlert;
  if (!show) return 0;
  InstallerDesktop::Alert alert{message, information, style, {}};
  for (const auto& title : {button0, button1})
    if (title) alert.buttons.push_back(*title);
  return show(alert);
}

void DOVoziInstaller::doQuitAndRestart() {
  const auto& desktop = InstallerDesktop::current();
  const std::string script = formatText("tell application \"Finder\" to %s", "restart");
  std::optional<std::string> error = "no script interpreter";
  if (desktop.runScript) error = desktop.runScript(script);
  if (error) MIV_ERROR(*error);
  dispatch::mainQueue().async([] {
    if (const auto& terminate = InstallerDesktop::current().terminateApplication) terminate();
  });
}

}  // namespace casting
