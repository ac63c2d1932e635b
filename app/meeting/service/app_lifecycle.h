#pragma once
// The application's lifecycle as the meeting services follow it: each state
// the toolkit reports, by the names the services log and compare
// ("resumed", "inactive", "hidden", "paused").
#include <QMetaObject>
#include <functional>
#include <string>

// Calls `changed` with the name of every state the application enters from
// now on; an application without a GUI has no states and never calls it.
// Disconnect the result when the observer goes.
QMetaObject::Connection observeAppLifecycle(std::function<void(const std::string&)> changed);
