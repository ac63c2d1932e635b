#include "casting/mirror/dovozi_installer.h"

#include <sys/stat.h>

#include <filesystem>

#include "casting/mirror/display_xfb_interface.h"
#include "casting/mirror/privileged_script_runner.h"
#include "casting/session/miv_log.h"
#include "platform/dispatch/queue.h"

namespace casting {
namespace {

std::string& logDirectory() {
  static std::string dir;
  return dir;
}

// The two output files, in the private folder; none when there is no folder.
std::pair<std::optional<std::string>, std::optional<std::string>> outputFiles(const char* out,
                                                                              const char* err) {
  const std::string& dir = logDirectory();
  if (dir.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (chmod(dir.c_str(), 0700) != 0) return {};
  return {dir + "/" + out, dir + "/" + err};
}

bool run(const char* action, const char* out, const char* err, const char* cancelled,
         const char* failed) {
  PrivilegedScriptRunner runner(DOVoziInstaller::kScript);
  if (!runner.authorise()) {
    MIV_ERROR(cancelled);
    return false;
  }
  auto [stdoutPath, stderrPath] = outputFiles(out, err);
  runner.setRedirect(stdoutPath, stderrPath);
  if (!runner.startScript({std::string(action), std::string("#$APPLICATION_PATH"),
                           std::string("#$RESOURCE_PATH"), std::string("#$=USER"),
                           std::string("#$=HOME"), std::nullopt, std::nullopt, std::nullopt})) {
    MIV_ERROR(failed);
    return false;
  }
  return runner.wait();
}

}  // namespace

void DOVoziInstaller::setLogDirectory(std::string dir) { logDirectory() = std::move(dir); }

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
