/*
 * Flattens the separate views of a layout into one list, skipping unset big and content views.
 */
#include "app/meeting/model/data/zelk_video_layout_data.h"

std::vector<ZKRtcVideoLayoutParam> ZelkVideoLayoutData::allLayoutParams() const {
  std::vector<ZKRtcVideoLayoutParam> all;
  if (bigParam) all.push_back(*bigParam);
  if (contentParam) all.push_back(*contentParam);
  all.insert(all.end(), smallParams.begin(), smallParams.end());
  return all;
}
