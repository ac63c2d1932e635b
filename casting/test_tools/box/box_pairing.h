#pragma once
// The box side of both pairings, for the scripted box and the pairing tests:
// it answers the three client bodies and ends with the same two cipher
// contexts the sender derives.
#include <array>
#include <optional>
#include <string>

#include "casting/link/pairing.h"

namespace casting::box {

struct PairingFaults {
  bool signOtherOrder = false;  // sign client key || box key in the first verify reply
  bool wrongLastSeed = false;   // flip the last byte of the seed in the last reply
};

class BoxPairing {
 public:
  BoxPairing(std::string screenCode, std::string defaultPassword, PairingFaults faults = {});

  // Each returns the reply body, or nullopt when the request does not check
  // (the box then answers with an error status).
  std::optional<Bytes> handleSetup(const Bytes& body);
  std::optional<Bytes> handleVerify(const Bytes& body);
  std::optional<Bytes> handleVerifySecond(const Bytes& body);

  bool usesSrp() const { return srp_; }
  bool paired() const { return send_ && receive_; }
  // The password the box used (the screen code or the default one).
  const std::string& password() const { return password_; }
  ChachaContext takeSendContext() { return std::move(send_); }
  ChachaContext takeReceiveContext() { return std::move(receive_); }

 private:
  std::string screenCode_, defaultPassword_, password_;
  PairingFaults faults_;
  bool srp_ = false;
  // X25519/Ed25519
  std::array<uint8_t, 32> clientEdPublic_{}, clientSeed_{}, boxSeed_{}, clientXPublic_{},
      boxXPublic_{}, boxXPrivate_{}, shared_{}, boxEdPublic_{};
  std::array<uint8_t, 64> boxEdPrivate_{};
  // SRP
  Bytes salt_, verifier_, b_, B_, A_, K_;
  ChachaContext send_, receive_;
};

}  // namespace casting::box
