#include "casting/mirror/privileged_script_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"

extern char** environ;

namespace casting {
namespace {

// The start time polkit names a process by (clock ticks after boot), which
// keeps a later process that reuses the id from inheriting the answer.
std::optional<unsigned long long> processStartTime() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const auto nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  // Fields after the name start at the third (state); the start time is the 22nd.
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  for (int i = 3; i < 22; ++i) fields >> field;
  unsigned long long start = 0;
  if (!(fields >> start)) return std::nullopt;
  return start;
}

// Runs `args` (the program first) and waits for it: its exit status, or -1
// when it cannot be started or does not exit normally.
int runToEnd(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The host application's bundle, where the settings name none: its
// identifier, its folder (that of the running program, whose resources the
// kit falls back to as well) and its information entries.
std::string bundleIdentifier(const PrivilegedScriptSettings& s) {
  if (!s.bundleIdentifier.empty()) return s.bundleIdentifier;
  if (auto id = NXCastFoundationTool::getBundleIdentifier()) return *id;
  return s.labelPrefix;
}

std::string applicationPath(const PrivilegedScriptSettings& s) {
  if (!s.applicationPath.empty()) return s.applicationPath;
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
}

std::optional<defaults::Value> infoValue(const PrivilegedScriptSettings& s,
                                         const std::string& key) {
  if (const defaults::Value* v = s.infoPlist.find(key)) return *v;
  const BundleInfo bundle = NXCastFoundationTool::bundleInfo();
  const std::pair<const char*, const std::string*> entries[] = {
      {"CFBundleIdentifier", &bundle.identifier},
      {"CFBundleShortVersionString", &bundle.shortVersion},
      {"CFBundleDisplayName", &bundle.displayName}};
  for (const auto& [name, value] : entries)
    if (key == name && !value->empty()) return defaults::Value(*value);
  return std::nullopt;
}

}  // namespace

bool PrivilegedScriptSettings::askPolkit() {
  const auto& s = current();
  const auto start = processStartTime();
  if (!start) return false;
  // The subject is this process, the one the root runner's check names as
  // its caller.
  const std::string subject =
      formatText("%d,%llu,%u", static_cast<int>(getpid()), *start, static_cast<unsigned>(getuid()));
  return runToEnd({s.authorityCheck, "--action-id", s.right, "--process", subject,
                   "--allow-user-interaction"}) == 0;
}

PrivilegedScriptSettings& PrivilegedScriptSettings::current() {
  static PrivilegedScriptSettings settings;
  return settings;
}

PrivilegedScriptRunner::PrivilegedScriptRunner(std::string scriptName,
                                               std::optional<std::string> jobName)
    : m_scriptName(std::move(scriptName)) {
  const auto& s = PrivilegedScriptSettings::current();
  m_scriptLabel = bundleIdentifier(s) + ".script." + (jobName ? *jobName : newUUIDText());
}

PrivilegedScriptRunner::~PrivilegedScriptRunner() {
  // A running job is left running; its process is reaped when it ends.
  deauthorise();
}

bool PrivilegedScriptRunner::authorise() {
  deauthorise();
  const auto& grant = PrivilegedScriptSettings::current().authorise;
  m_isAuthorised = grant && grant();
  return m_isAuthorised;
}

void PrivilegedScriptRunner::deauthorise() { m_isAuthorised = false; }

int32_t PrivilegedScriptRunner::setTimeout(int32_t seconds) {
  m_timeout = seconds < 0 ? 0 : seconds;
  return m_timeout;
}

void PrivilegedScriptRunner::setRedirect(std::optional<std::string> out,
                                         std::optional<std::string> err) {
  m_stdoutPath = std::move(out);
  m_stderrPath = std::move(err);
}

std::vector<std::string> PrivilegedScriptRunner::convertArguments(
    const std::array<Argument, 8>& arguments) {
  const auto& s = PrivilegedScriptSettings::current();
  std::vector<std::string> out;
  for (const auto& a : arguments) {
    if (!a) continue;
    const std::string& text = *a;
    if (text.rfind("#$", 0) != 0) {
      out.push_back(text);
    } else if (text.rfind("#$=", 0) == 0) {
      const char* v = std::getenv(text.substr(3).c_str());
      out.push_back(v ? v : "");
    } else if (text.rfind("#$?", 0) == 0) {
      const auto v = infoValue(s, text.substr(3));
      if (!v)
        out.push_back("");
      else if (v->isString())
        out.push_back(*v->string());
      else if (v->isBool())
        out.push_back(*v->boolean() ? "1" : "0");
      else if (v->isReal())
        out.push_back(formatText("%.15f", v->realValue()));
      else if (v->isInt())
        out.push_back(formatText("%lld", static_cast<long long>(v->intValue())));
      else
        out.push_back("");
    } else if (text == "#$APPLICATION_PATH") {
      out.push_back(applicationPath(s));
    } else if (text == "#$RESOURCE_PATH") {
      out.push_back(NXCastFoundationTool::mainBundleResourcePath());
    } else {
      out.push_back("");
    }
  }
  return out;
}

bool PrivilegedScriptRunner::startScript(const std::array<Argument, 8>& arguments) {
  if (!m_isAuthorised) return false;
  stopScript();
  const std::string path = NXCastFoundationTool::mainBundleResourcePath() + "/" + m_scriptName;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto& runAsRoot = PrivilegedScriptSettings::current().rootRunner;
  if (!runAsRoot.empty() && access(runAsRoot.front().c_str(), X_OK) != 0) return false;
  std::vector<std::string> args = runAsRoot;
  args.push_back("/bin/sh");
  args.push_back(path);
  for (auto& a : convertArguments(arguments)) args.push_back(std::move(a));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    auto redirect = [](const std::optional<std::string>& file, int fd) {
      if (!file) return;
      const int out = open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (out >= 0) dup2(out, fd);
    };
    redirect(m_stdoutPath, STDOUT_FILENO);
    redirect(m_stderrPath, STDERR_FILENO);
    execv(argv.front(), argv.data());
    _exit(127);
  }
  m_isScriptRunning = true;
  m_scriptPid = pid;
  m_throughRootRunner = !runAsRoot.empty();
  m_refused = false;
  return true;
}

void PrivilegedScriptRunner::stopScript() {
  if (!m_isScriptRunning) return;
  // As launchd removes a job: asked to end, killed once the exit time-out has
  // passed, and the caller does not wait for either.
  if (isRunning()) {
    const pid_t pid = m_scriptPid;
    kill(pid, SIGTERM);
    std::thread([pid, grace = std::chrono::seconds(m_timeout)] {
      const auto deadline = std::chrono::steady_clock::now() + grace;
      while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
          kill(pid, SIGKILL);
          waitpid(pid, nullptr, 0);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }).detach();
  }
  m_scriptPid = 0;
  m_isScriptRunning = false;
}

bool PrivilegedScriptRunner::isRunning() {
  if (!m_isScriptRunning) return false;
  int status = 0;
  const pid_t r = waitpid(m_scriptPid, &status, WNOHANG);
  if (r == m_scriptPid) {
    // pkexec's exit statuses for a job it would not or could not start.
    m_refused = m_throughRootRunner && WIFEXITED(status) &&
                (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127);
    m_isScriptRunning = false;
    m_scriptPid = 0;
    return false;
  }
  return r == 0 || (r < 0 && errno == EINTR);
}

bool PrivilegedScriptRunner::wait() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_timeout);
  while (isRunning()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      MIV_ERROR(
          formatText("script job %s did not end within %d s", m_scriptLabel.c_str(), m_timeout));
      stopScript();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool PrivilegedScriptRunner::readLine(std::string& out, int fd, int32_t timeoutSeconds) {
  using namespace std::chrono;
  out.clear();
  const int queue = epoll_create1(EPOLL_CLOEXEC);
  if (queue < 0) return false;
  // Edge-triggered: each readiness is reported once, as a cleared event is.
  epoll_event watch{};
  watch.events = EPOLLIN | EPOLLET;
  watch.data.fd = fd;
  if (epoll_ctl(queue, EPOLL_CTL_ADD, fd, &watch) != 0) {
    close(queue);
    return false;
  }
  const auto start = duration_cast<seconds>(steady_clock::now().time_since_epoch());
  const auto deadline = steady_clock::time_point(start + seconds(timeoutSeconds) + seconds(1));
  bool done = false;
  while (!done) {
    const auto now = steady_clock::now();
    if (now > deadline) break;
    const auto wait = duration_cast<milliseconds>(deadline + milliseconds(500) - now).count();
    epoll_event ready{};
    if (epoll_wait(queue, &ready, 1, static_cast<int>(wait)) <= 0) break;
    // Byte by byte up to the terminator; only bytes already there are read,
    // so the wait resumes when the writer pauses.
    while (true) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) != 1 || !(p.revents & POLLIN)) break;
      char ch = 0;
      if (read(fd, &ch, 1) != 1) break;
      if (ch == '\n' || ch == '\0') {
        done = true;
        break;
      }
      out.push_back(ch);
    }
  }
  close(queue);
  return done;
}

}  // namespace casting
