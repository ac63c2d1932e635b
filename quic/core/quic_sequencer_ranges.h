// The bookkeeping that a stream's and a block's reassembly stores share: the list of missing
// ranges above the read offset and the arrival record of every buffered frame. The stores
// differ only in where the bytes live.
#ifndef QUIC_CORE_QUIC_SEQUENCER_RANGES_H_
#define QUIC_CORE_QUIC_SEQUENCER_RANGES_H_

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "quic/base/string_piece.h"
#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

struct SequencerGap {
  SequencerGap(QuicStreamOffset begin_offset, QuicStreamOffset end_offset)
      : begin_offset(begin_offset), end_offset(end_offset) {}
  QuicStreamOffset begin_offset;
  QuicStreamOffset end_offset;
};

struct SequencerFrameInfo {
  SequencerFrameInfo() : length(1), timestamp(QuicTime::Zero()) {}
  SequencerFrameInfo(size_t length, QuicTime timestamp) : length(length), timestamp(timestamp) {}
  size_t length;
  QuicTime timestamp;
};

using SequencerGaps = std::list<SequencerGap>;

// The arrival record of the buffered frames, ordered by offset. A steady transfer adds one entry
// per frame and drops it when the frame is read, so erased nodes are kept (a few) and handed to
// the next entries instead of going back to the heap; the order and lookups stay a map's, which
// keeps frames a peer sends in any order at logarithmic cost.
class SequencerFrameMap {
 public:
  using Map = std::map<QuicStreamOffset, SequencerFrameInfo>;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;

  // Adds offset -> info unless an entry for the offset exists.
  void emplace(QuicStreamOffset offset, const SequencerFrameInfo& info);
  iterator erase(iterator it);
  void clear();

  iterator begin() { return map_.begin(); }
  iterator end() { return map_.end(); }
  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }
  iterator upper_bound(QuicStreamOffset offset) { return map_.upper_bound(offset); }
  size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  // Nodes kept for reuse.
  size_t spare_nodes() const { return spare_.size(); }

 private:
  static constexpr size_t kMaxSpareNodes = 16;

  Map map_;
  std::vector<Map::node_type> spare_;
};

// A frame that would split a gap when this many exist is refused.
constexpr size_t kMaxSequencerGaps = 10000;

// Checks a new frame [offset, offset + data.size()) against the gaps, with `read_limit` the
// first offset the store cannot hold. QUIC_NO_ERROR with `duplicate` set: every byte is here
// already. QUIC_NO_ERROR otherwise: `gap` is the gap the frame falls in. Anything else: refused,
// with `error_details` set. Nothing is changed.
QuicErrorCode CheckSequencerFrame(SequencerGaps& gaps, const SequencerFrameMap& frames,
                                  QuicStreamOffset offset, base::StringPiece data,
                                  QuicStreamOffset read_limit, SequencerGaps::iterator* gap,
                                  bool* duplicate, std::string* error_details);
// Records the stored frame: the gap it fell in shrinks, splits or goes, and its arrival is kept.
void RecordSequencerFrame(SequencerGaps& gaps, SequencerFrameMap& frames,
                          SequencerGaps::iterator gap, QuicStreamOffset offset, size_t length,
                          QuicTime timestamp);
// Drops the arrival records below `offset`, keeping the unread tail of one that straddles it.
void TrimSequencerFrames(SequencerFrameMap& frames, QuicStreamOffset offset);
// Bytes from the read position, at most `readable_in_block`, that arrived together with the
// first buffered frame, whose time goes to `timestamp`.
size_t SequencerRegionByArrival(const SequencerFrameMap& frames, size_t readable_in_block,
                                QuicTime* timestamp);
std::string SequencerGapsDebugString(const SequencerGaps& gaps);
std::string SequencerFramesDebugString(const SequencerFrameMap& frames);

}  // namespace net

#endif  // QUIC_CORE_QUIC_SEQUENCER_RANGES_H_
