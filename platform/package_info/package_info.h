#pragma once
// The package information the platform gives a program: the client's version,
// which is the project's version in the build, and its bundle identifier.
// Every process that runs the client (each App engine, and the dev host that
// stands in for the host process) makes it its application's version as it
// starts, so what reads QCoreApplication::applicationVersion() (the user
// agents of the service's requests, the log uploads) sends it.

namespace package_info {

// The client's version text, as the build gives it ("1.0.0").
const char* version();

// The client application's bundle identifier, as the build gives it
// ("com.velacord.desktop").
const char* bundleIdentifier();

// Sets the application's version to version(); call it once the application
// object exists.
void installApplicationVersion();

}  // namespace package_info
