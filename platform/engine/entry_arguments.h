#pragma once
// The arguments every engine is started with:
//   App --page NAME --lang zh|en --host SOCKET
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine {

class EntryArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct EntryArguments {
  std::optional<std::string> page;  // absent: the router's unknown-route page
  std::string lang = "zh";
  std::string hostSocket;
};

// `arguments` as QCoreApplication::arguments() gives them (program first).
// Unknown options, stray words, a missing value or a missing --host throw.
EntryArguments parseEntryArguments(const QStringList& arguments);

}  // namespace engine
