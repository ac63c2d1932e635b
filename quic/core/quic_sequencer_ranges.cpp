/*
 * Decides whether a received frame may be stored and keeps the missing ranges and arrival records
 * in step with the stored bytes. CheckSequencerFrame finds the gap for a frame without changing
 * anything, and the caller then hands that gap to RecordSequencerFrame. As data is read,
 * SequencerRegionByArrival sizes the next run and TrimSequencerFrames drops the records behind the
 * read offset. The gap list must stay sorted and disjoint, since the search walks it from the
 * front.
 */
#include "quic/core/quic_sequencer_ranges.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "quic/base/logging.h"

namespace net {
namespace {

constexpr QuicStreamOffset kMaxOffset = std::numeric_limits<QuicStreamOffset>::max();
// Data bytes quoted in an overlap error.
constexpr size_t kOverlapPrefixLength = 128;

std::string OverlapDetails(const char* what, QuicStreamOffset offset, QuicStreamOffset end,
                           base::StringPiece data, const SequencerGaps& gaps,
                           const SequencerFrameMap& frames) {
  return std::string(what) + "\nNew frame range [" + std::to_string(offset) + ", " +
         std::to_string(end) + ") with first 128 bytes: " +
         std::string(data.data(), std::min(data.size(), kOverlapPrefixLength)) +
         "\nCurrently received frames: " + SequencerFramesDebugString(frames) +
         "\nCurrent gaps: " + SequencerGapsDebugString(gaps);
}

}  // namespace

QuicErrorCode CheckSequencerFrame(SequencerGaps& gaps, const SequencerFrameMap& frames,
                                  QuicStreamOffset offset, base::StringPiece data,
                                  QuicStreamOffset read_limit, SequencerGaps::iterator* gap,
                                  bool* duplicate, std::string* error_details) {
  *duplicate = false;
  const size_t size = data.size();
  if (size == 0) {
    *error_details = "Received empty stream frame without FIN.";
    return QUIC_EMPTY_STREAM_FRAME_NO_FIN;
  }
  // The peer picks the offset: an end past 2^64 - 1 is as far out of range as it gets.
  const bool end_wraps = size > kMaxOffset - offset;
  // The clamp keeps the sum from wrapping: one byte at offset 2^64 - 1 gives 1 > 0 above, so end
  // stays at the maximum.
  const QuicStreamOffset end = end_wraps ? kMaxOffset : offset + size;
  // Gaps that end at or before offset cannot hold a byte of the frame. With gaps [100, 200) and
  // [300, max), a frame at 200 stops at the second.
  auto current = gaps.begin();
  while (current != gaps.end() && current->end_offset <= offset) ++current;
  if (end_wraps || current == gaps.end()) {
    *error_details = "Received data beyond available range.";
    return QUIC_INTERNAL_ERROR;
  }
  // The frame lies between two gaps, so its bytes were received: with the gaps above, [200, 250)
  // is a duplicate.
  if (offset < current->begin_offset && end <= current->begin_offset) {
    QUIC_VLOG(1) << "Duplicated data at offset: " << offset << " length: " << size;
    *duplicate = true;
    return QUIC_NO_ERROR;
  }
  if (offset < current->begin_offset) {
    *error_details = OverlapDetails("Beginning of received data overlaps with buffered data.",
                                    offset, end, data, gaps, frames);
    return QUIC_OVERLAPPING_STREAM_DATA;
  }
  if (end > current->end_offset) {
    *error_details = OverlapDetails("End of received data overlaps with buffered data.", offset,
                                    end, data, gaps, frames);
    return QUIC_OVERLAPPING_STREAM_DATA;
  }
  if (end > read_limit) {
    *error_details = "Received data beyond available range.";
    return QUIC_INTERNAL_ERROR;
  }
  // A frame that touches an edge of the gap adds no entry to the list; one that touches neither
  // splits it in two, so the cap applies to that case alone.
  if (current->begin_offset != offset && current->end_offset != end &&
      gaps.size() >= kMaxSequencerGaps) {
    *error_details = "Too many gaps created for this stream.";
    return QUIC_TOO_MANY_FRAME_GAPS;
  }
  *gap = current;
  return QUIC_NO_ERROR;
}

void SequencerFrameMap::emplace(QuicStreamOffset offset, const SequencerFrameInfo& info) {
  if (spare_.empty()) {
    map_.emplace(offset, info);
    return;
  }
  Map::node_type node = std::move(spare_.back());
  spare_.pop_back();
  node.key() = offset;
  node.mapped() = info;
  Map::insert_return_type result = map_.insert(std::move(node));
  // The offset was present: its entry stays as it was and the unused node goes back to the spares.
  if (!result.inserted) spare_.push_back(std::move(result.node));
}

SequencerFrameMap::iterator SequencerFrameMap::erase(iterator it) {
  if (spare_.size() >= kMaxSpareNodes) return map_.erase(it);
  // Taken first, because extract unlinks the element that the step starts from.
  iterator next = std::next(it);
  spare_.push_back(map_.extract(it));
  return next;
}

void SequencerFrameMap::clear() {
  while (!map_.empty() && spare_.size() < kMaxSpareNodes) spare_.push_back(map_.extract(map_.begin()));
  map_.clear();
}

// Needs the gap that CheckSequencerFrame returned for the same range, with the list unchanged
// since, because the last branch drops the gap without comparing further. From [0, 100), a frame
// [0, 40) leaves [40, 100), a frame [40, 60) leaves [0, 40) and [60, 100), and [0, 100) removes
// the gap.
void RecordSequencerFrame(SequencerGaps& gaps, SequencerFrameMap& frames,
                          SequencerGaps::iterator gap, QuicStreamOffset offset, size_t length,
                          QuicTime timestamp) {
  const QuicStreamOffset end = offset + length;
  if (gap->begin_offset == offset && gap->end_offset > end) {
    gap->begin_offset = end;
  } else if (gap->begin_offset < offset && gap->end_offset == end) {
    gap->end_offset = offset;
  } else if (gap->begin_offset < offset && gap->end_offset > end) {
    const QuicStreamOffset old_end = gap->end_offset;
    gap->end_offset = offset;
    gaps.insert(std::next(gap), SequencerGap(end, old_end));
  } else {
    gaps.erase(gap);
  }
  frames.emplace(offset, SequencerFrameInfo(length, timestamp));
}

// The map is named as the buffers that own it name it, which is what the check reports.
void TrimSequencerFrames(SequencerFrameMap& frame_arrival_time_map_, QuicStreamOffset offset) {
  SequencerFrameMap& frames = frame_arrival_time_map_;
  // The loop covers the frames that start at or below offset. Map iterators survive changes to
  // other entries, so next_frame stays a valid end.
  auto next_frame = frames.upper_bound(offset);
  QUIC_DCHECK(next_frame != frame_arrival_time_map_.begin());
  auto iter = frames.begin();
  while (iter != next_frame) {
    // Copied out because erase may put the node among the spares, where the emplace below can
    // overwrite it.
    const QuicStreamOffset erased_offset = iter->first;
    const SequencerFrameInfo erased = iter->second;
    QUIC_VLOG(1) << "Removed FrameInfo with offset: " << erased_offset
                 << " and length: " << erased.length;
    iter = frames.erase(iter);
    // Trimming [0, 100) at 60 puts back [60, 100), 40 bytes with the old arrival time. It sorts
    // before iter, so the loop does not visit it.
    if (erased_offset + erased.length > offset) {
      const size_t updated_length = static_cast<size_t>(erased_offset + erased.length - offset);
      frames.emplace(offset, SequencerFrameInfo(updated_length, erased.timestamp));
      QUIC_VLOG(1) << "Inserted FrameInfo with offset: " << offset
                   << " and length: " << updated_length;
    }
  }
}

// Needs at least one buffered frame, as the first is read unconditionally.
size_t SequencerRegionByArrival(const SequencerFrameMap& frames, size_t readable_in_block,
                                QuicTime* timestamp) {
  size_t region_len = 0;
  auto iter = frames.begin();
  *timestamp = iter->second.timestamp;
  for (; iter != frames.end() && region_len + iter->second.length <= readable_in_block; ++iter) {
    if (iter->second.timestamp != *timestamp) {
      QUIC_VLOG(1) << "Meet frame with different timestamp.";
      break;
    }
    region_len += iter->second.length;
    QUIC_VLOG(1) << "Added bytes to region: " << iter->second.length;
  }
  // The loop also stops at a frame that runs past the block. If it shares the arrival time, its
  // part inside the block counts: two 100 byte frames of one time with 150 readable give 150,
  // while a second frame of another time gives 100.
  if (iter == frames.end() || iter->second.timestamp == *timestamp) {
    QUIC_VLOG(1) << "Got all readable bytes in first block.";
    region_len = readable_in_block;
  }
  return region_len;
}

std::string SequencerGapsDebugString(const SequencerGaps& gaps) {
  std::string out;
  for (const SequencerGap& gap : gaps) {
    out += "[" + std::to_string(gap.begin_offset) + ", " + std::to_string(gap.end_offset) + ") ";
  }
  return out;
}

std::string SequencerFramesDebugString(const SequencerFrameMap& frames) {
  std::string out;
  for (const auto& it : frames) {
    out += "[" + std::to_string(it.first) + ", " + std::to_string(it.first + it.second.length) +
           ") receiving time " + std::to_string(it.second.timestamp.ToDebuggingValue());
  }
  return out;
}

}  // namespace net
