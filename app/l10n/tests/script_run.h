// Runs one of the catalogue's Python tools as the build does, for its tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace l10n_testing {

struct ScriptRun {
  int status;          // the exit status, or -1 when the tool did not exit
  std::string output;  // its standard output and error
};

inline ScriptRun runScript(const std::vector<std::string>& command) {
  std::string cmd;
  for (const std::string& word : command) cmd += "'" + word + "' ";
  cmd += "2>&1";
  ScriptRun run{-1, {}};
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return run;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) run.output += buf;
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

}  // namespace l10n_testing
