#pragma once
// How long a status lasts, as the list rows and the duration chips show it:
// a preset duration's text for a status in the list, the end time for the
// current status, in the window's language.
#include <string>

class QObject;
class WorkStatusDynamicConfig;
class WorkStatusInfoItem;

// The language is that of `context`'s localisation scope. With
// `durationStr`, the text is wrapped as "Until …" (not a service description).
std::string workStatusTimeString(const WorkStatusDynamicConfig& config,
                                 const WorkStatusInfoItem& item, const QObject* context,
                                 bool durationStr = false);
// A stored time (10 digits: seconds, else milliseconds) in local time,
// shorter the nearer it is to today; "" for a text that is no whole number.
std::string workStatusFormatTimestamp(const std::string& time, bool english);
// The text reads as a number (integer or real).
bool isNumeric(const std::string& text);
