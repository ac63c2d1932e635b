/*
 * Maps QUIC versions to and from wire tags and printable names, and narrows the supported list to
 * what the flags allow. CurrentSupportedVersions passes the full list through
 * FilterSupportedVersions, while tag lookup searches the full list and ignores the flags.
 */
#include "quic/core/quic_versions.h"

#include "quic/base/logging.h"
#include "quic/core/quic_flags.h"

namespace net {

QuicVersionVector AllSupportedVersions() {
  return QuicVersionVector(std::begin(kSupportedQuicVersions), std::end(kSupportedQuicVersions));
}

QuicVersionVector CurrentSupportedVersions() {
  return FilterSupportedVersions(AllSupportedVersions());
}

// Keeps the input order, so a list sorted by preference stays sorted. The flags are cumulative: 40
// needs its own flag plus those of 39 and 38, so turning off 38 removes all three. Versions other
// than these pass unconditionally.
QuicVersionVector FilterSupportedVersions(QuicVersionVector versions) {
  QuicVersionVector filtered;
  for (QuicVersion version : versions) {
    if (version == QUIC_VERSION_40) {
      if (FLAGS_quic_enable_version_40 && FLAGS_quic_reloadable_flag_quic_enable_version_39 &&
          FLAGS_quic_reloadable_flag_quic_enable_version_38) {
        filtered.push_back(version);
      }
    } else if (version == QUIC_VERSION_39) {
      if (FLAGS_quic_reloadable_flag_quic_enable_version_39 &&
          FLAGS_quic_reloadable_flag_quic_enable_version_38) {
        filtered.push_back(version);
      }
    } else if (version == QUIC_VERSION_38) {
      if (FLAGS_quic_reloadable_flag_quic_enable_version_38) filtered.push_back(version);
    } else {
      filtered.push_back(version);
    }
  }
  return filtered;
}

// The result holds exactly one element: an index that is negative or past the end yields
// QUIC_VERSION_UNSUPPORTED, not an empty vector.
QuicVersionVector VersionOfIndex(const QuicVersionVector& versions, int index) {
  QuicVersionVector version;
  int version_count = static_cast<int>(versions.size());
  if (index >= 0 && index < version_count) {
    version.push_back(versions[static_cast<size_t>(index)]);
  } else {
    version.push_back(QUIC_VERSION_UNSUPPORTED);
  }
  return version;
}

QuicTag QuicVersionToQuicTag(QuicVersion version) {
  if (version >= QUIC_VERSION_35 && version <= QUIC_VERSION_40) {
    int n = static_cast<int>(version);
    // Version 39 gives n / 10 = 3 and n % 10 = 9, hence the tag 'Q', '0', '3', '9'.
    return MakeQuicTag('Q', '0', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10));
  }
  QUIC_LOG(ERROR) << "Unsupported QuicVersion: " << static_cast<int>(version);
  return 0;
}

// Inverts QuicVersionToQuicTag by trying each supported version, so the two mappings cannot drift
// apart.
QuicVersion QuicTagToQuicVersion(QuicTag version_tag) {
  for (QuicVersion version : kSupportedQuicVersions) {
    if (version_tag == QuicVersionToQuicTag(version)) return version;
  }
  QUIC_LOG(INFO) << "Unsupported QuicTag version: " << QuicTagToString(version_tag);
  return QUIC_VERSION_UNSUPPORTED;
}

std::string QuicVersionToString(QuicVersion version) {
  if (version >= QUIC_VERSION_35 && version <= QUIC_VERSION_40)
    return "QUIC_VERSION_" + std::to_string(static_cast<int>(version));
  return "QUIC_VERSION_UNSUPPORTED";
}

std::string QuicVersionVectorToString(const QuicVersionVector& versions) {
  std::string result;
  for (size_t i = 0; i < versions.size(); ++i) {
    if (i != 0) result.append(",");
    result.append(QuicVersionToString(versions[i]));
  }
  return result;
}

}  // namespace net
