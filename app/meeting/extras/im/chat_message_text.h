#pragma once
// A chat message's parts as one text for the chat window's rows: emoji as
// their codes, links followed by the four blanks that end them for the
// link span builder.
#include <string>

#include "app/services/emotions_manager.h"

class ConferenceMessage;
class MessageContentFace;

// The catalogue's emoji of a face part: by id when the part has one, else
// by its name as a code; none when unknown.
EmotionItemRef emotionOfFace(const MessageContentFace& face);
// The code of a face part: the catalogue's, by id when the part has one,
// else by name; without a match "[" + name + "]" when the name holds "/",
// else "[/" + name + "]" (the name, else the id, else "").
std::string faceCodeOf(const MessageContentFace& face);
std::string chatMessageText(const ConferenceMessage& message);
