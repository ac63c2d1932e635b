/*
 * Declares the QUIC versions this code knows, their order of preference, and the functions that
 * filter, index and convert them.
 */
#ifndef QUIC_CORE_QUIC_VERSIONS_H_
#define QUIC_CORE_QUIC_VERSIONS_H_

#include <string>
#include <vector>

#include "quic/core/quic_tag.h"

namespace net {

// The numeric values matter: their decimal digits form the wire tag, and range checks from 35 to
// 40 assume no gaps. A new version needs those checks and kSupportedQuicVersions extended too.
enum QuicVersion {
  QUIC_VERSION_UNSUPPORTED = 0,
  QUIC_VERSION_35 = 35,
  QUIC_VERSION_36 = 36,
  QUIC_VERSION_37 = 37,
  QUIC_VERSION_38 = 38,
  QUIC_VERSION_39 = 39,
  QUIC_VERSION_40 = 40,
};

using QuicVersionVector = std::vector<QuicVersion>;

// Most preferred first.
constexpr QuicVersion kSupportedQuicVersions[] = {QUIC_VERSION_40, QUIC_VERSION_39,
                                                  QUIC_VERSION_38, QUIC_VERSION_37,
                                                  QUIC_VERSION_36, QUIC_VERSION_35};

QuicVersionVector AllSupportedVersions();
QuicVersionVector CurrentSupportedVersions();
QuicVersionVector FilterSupportedVersions(QuicVersionVector versions);
QuicVersionVector VersionOfIndex(const QuicVersionVector& versions, int index);
QuicTag QuicVersionToQuicTag(QuicVersion version);
QuicVersion QuicTagToQuicVersion(QuicTag version_tag);
std::string QuicVersionToString(QuicVersion version);
std::string QuicVersionVectorToString(const QuicVersionVector& versions);

}  // namespace net

#endif  // QUIC_CORE_QUIC_VERSIONS_H_
