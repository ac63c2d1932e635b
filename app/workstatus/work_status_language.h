#pragma once
// Which language the work-status window shows. The window's own navigator
// (installed by its router) decides for records that have no view; a view
// asks with its own place in the tree.
class QObject;

namespace nav {
class NavigatorKey;
}

// The key of the work-status window's navigator.
nav::NavigatorKey& workStatusNavigatorKey();
// True when the window's navigator is mounted and its locale's language
// (canonicalised) is "en".
bool workStatusIsEnglish();
// The same for the localisation scope above `context`; the window's
// language for a view not in the window (yet).
bool isEnglishContext(const QObject* context);
