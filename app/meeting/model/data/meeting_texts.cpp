#include "app/meeting/model/data/meeting_texts.h"

namespace {
MeetingTexts::Lookup& lookup() {
  static MeetingTexts::Lookup l;
  return l;
}
}  // namespace

std::string MeetingTexts::text(const std::string& key, const std::string& english) {
  return lookup() ? lookup()(key, english) : english;
}

void MeetingTexts::setLookup(Lookup l) { lookup() = std::move(l); }
