#pragma once
// What every engine does first: read its entry arguments and connect to the
// host they name, ending the application when that host goes.
#include <QStringList>
#include <memory>

#include "platform/engine/entry_arguments.h"
#include "platform/engine/host_connection.h"

namespace engine {

struct EngineStart {
  EntryArguments args;
  std::unique_ptr<HostConnection> connection;  // null when the start failed
  int failureExitCode = 0;
};

// On failure prints "<program>: <reason>" to stderr (with `usage` after bad
// arguments) and answers the exit code: 2 for bad arguments,
// kHostLostExitCode when no host answers.
EngineStart startEngine(const QStringList& arguments, const char* program,
                        const char* usage = nullptr);

}  // namespace engine
