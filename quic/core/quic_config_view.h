// What congestion control and the sent packet manager read of the negotiated
// configuration. `QuicConfigViewOf` adapts any configuration type with these
// member functions, so callers pass their configuration as it is.
#ifndef QUIC_CORE_QUIC_CONFIG_VIEW_H_
#define QUIC_CORE_QUIC_CONFIG_VIEW_H_

#include <cstdint>

#include "quic/core/quic_tag.h"
#include "quic/core/quic_types.h"

namespace net {

// Lets its readers depend on six queries instead of on a concrete configuration class. Each RTT
// getter has a Has method that should be asked first.
class QuicConfigView {
 public:
  virtual ~QuicConfigView() = default;
  virtual bool HasReceivedInitialRoundTripTimeUs() const = 0;
  virtual uint32_t ReceivedInitialRoundTripTimeUs() const = 0;
  virtual bool HasInitialRoundTripTimeUsToSend() const = 0;
  virtual uint32_t GetInitialRoundTripTimeUsToSend() const = 0;
  virtual bool HasClientRequestedIndependentOption(QuicTag tag, Perspective perspective) const = 0;
  virtual bool HasClientSentConnectionOption(QuicTag tag, Perspective perspective) const = 0;
};

// Forwards every query unchanged. Config needs no common base class; a type that lacks one of the
// functions fails to compile when the adapter is instantiated.
template <class Config>
class QuicConfigViewOf : public QuicConfigView {
 public:
  // Explicit, so a configuration is not turned into a view by accident, which would hide the
  // lifetime rule of config_.
  explicit QuicConfigViewOf(const Config& config) : config_(config) {}
  bool HasReceivedInitialRoundTripTimeUs() const override {
    return config_.HasReceivedInitialRoundTripTimeUs();
  }
  uint32_t ReceivedInitialRoundTripTimeUs() const override {
    return config_.ReceivedInitialRoundTripTimeUs();
  }
  bool HasInitialRoundTripTimeUsToSend() const override {
    return config_.HasInitialRoundTripTimeUsToSend();
  }
  uint32_t GetInitialRoundTripTimeUsToSend() const override {
    return config_.GetInitialRoundTripTimeUsToSend();
  }
  bool HasClientRequestedIndependentOption(QuicTag tag, Perspective perspective) const override {
    return config_.HasClientRequestedIndependentOption(tag, perspective);
  }
  bool HasClientSentConnectionOption(QuicTag tag, Perspective perspective) const override {
    return config_.HasClientSentConnectionOption(tag, perspective);
  }

 private:
  // A reference, not a copy: the configuration must outlive the view, and changes made to it later
  // show through.
  const Config& config_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_CONFIG_VIEW_H_
