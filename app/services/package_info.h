#pragma once
// The client's package information: the version its build carries. The
// engine makes it the application's version as it starts, so every reader of
// QCoreApplication::applicationVersion() (the user agents of the HTTP
// requests, the log records) sends it.

namespace package_info {

// Sets the application's version to the package's; call it once the
// application object exists.
void installApplicationVersion();

}  // namespace package_info
