#include "platform/engine/engine_start.h"

#include <cstdio>

#include "platform/hostlink/engine_token.h"

namespace engine {

EngineStart startEngine(const QStringList& arguments, const char* program, const char* usage) {
  EngineStart start;
  try {
    start.args = parseEntryArguments(arguments);
  } catch (const EntryArgumentError& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    if (usage) std::fprintf(stderr, "usage: %s\n", usage);
    start.failureExitCode = 2;
    return start;
  }
  try {
    start.connection = HostConnection::open(QString::fromStdString(start.args.hostSocket),
                                            hostlink::takeEngineToken());
  } catch (const HostConnectionError& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    start.failureExitCode = kHostLostExitCode;
    return start;
  }
  start.connection->exitApplicationWhenLost();
  return start;
}

}  // namespace engine
