#pragma once
// The AI-minutes service's replies and the meeting's tags turned into the
// items the AI-minutes views show, and the merge of new items into the one
// ordered item list. Every item a conversion creates is fresh: a new uuid,
// widths 0, not related-checked, not deleted.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/aigc_content_records.h"
#include "app/meeting/model/data/aigc_service_replies.h"
#include "app/meeting/model/data/zelk_meeting_tag_records.h"

using AigcContentList = std::vector<AigcContentPtr>;

// The named inputs of sortAigcData; a list left unset is not merged.
struct AigcSortInputs {
  // The items come from the related query: they replace related-checked ones.
  bool fromNew = false;
  std::optional<AigcContentList> aigcList;
  std::optional<AigcContentList> shareEvent;
  std::optional<AigcContentList> screenshotList;
  // Replaces every record message of the list, also when empty.
  std::optional<AigcContentList> recordList;
};

struct ConfAigcDataConvert {
  // Topics (with their summaries), the user's own to-dos, the key points of
  // followed or key people and the questions of one segment. A uid that is no
  // decimal text fails the whole segment with a MeetingFormatError.
  static AigcContentList convertAigcItem(const AigcItem& item);
  // The summary of the entry with the greatest "segEndTime". A MeetingTypeError
  // when no entry has one above 0 or an entry is malformed.
  static std::shared_ptr<QeBMConfAIGCJoinMidWay> convertJoinMidWayItem(const Json& summaryList);
  static std::shared_ptr<QeBMConfAIGCScreenshot> convertScreenShotItem(
      const ScreenShotSingleResData& record);
  static std::shared_ptr<QeBMConfShareEvent> convertShareEventItem(const SharingEventItem& event);
  // Merges one tag item of `tagKind` (1 up-vote, 2 flag) into the record
  // message `records` holds for its text (taken out of the list), or a
  // fresh one; the caller appends the result.
  static std::shared_ptr<QeBMConfAIGCRecordMessage> convertRecordItem(
      const ZelkMeetingTagItem& item, int64_t tagKind, AigcContentList& records);
  // 0 for none or ""; MeetingFormatError for a text that is no decimal integer.
  static int64_t stringToInt(const std::optional<std::string>& text);
  // The new list: `current` (items shared, not copied) with the inputs
  // merged, ordered by time, then kind (absent counts as 0; equal keys keep
  // their order), and the latest topic and join-midway item marked.
  static AigcContentList sortAigcData(const AigcContentList& current, AigcSortInputs inputs);
};
