// Tags of the handshake messages.
#ifndef QUIC_CORE_CRYPTO_CRYPTO_PROTOCOL_H_
#define QUIC_CORE_CRYPTO_CRYPTO_PROTOCOL_H_

#include <cstddef>

#include "quic/core/quic_tag.h"

namespace net {

constexpr QuicTag kCHLO = MakeQuicTag('C', 'H', 'L', 'O');
constexpr QuicTag kSHLO = MakeQuicTag('S', 'H', 'L', 'O');
constexpr QuicTag kSCFG = MakeQuicTag('S', 'C', 'F', 'G');
constexpr QuicTag kREJ = MakeQuicTag('R', 'E', 'J', '\0');
constexpr QuicTag kSREJ = MakeQuicTag('S', 'R', 'E', 'J');
constexpr QuicTag kSCUP = MakeQuicTag('S', 'C', 'U', 'P');
constexpr QuicTag kPRST = MakeQuicTag('P', 'R', 'S', 'T');
constexpr QuicTag kPAD = MakeQuicTag('P', 'A', 'D', '\0');
constexpr QuicTag kRNON = MakeQuicTag('R', 'N', 'O', 'N');
constexpr QuicTag kCADR = MakeQuicTag('C', 'A', 'D', 'R');
constexpr QuicTag kSNI = MakeQuicTag('S', 'N', 'I', '\0');
constexpr QuicTag kUAID = MakeQuicTag('U', 'A', 'I', 'D');
constexpr QuicTag kQURI = MakeQuicTag('Q', 'U', 'R', 'I');
constexpr QuicTag kVER = MakeQuicTag('V', 'E', 'R', '\0');
constexpr QuicTag kAEAD = MakeQuicTag('A', 'E', 'A', 'D');
constexpr QuicTag kPDMD = MakeQuicTag('P', 'D', 'M', 'D');
constexpr QuicTag kTBKP = MakeQuicTag('T', 'B', 'K', 'P');
constexpr QuicTag kKEXS = MakeQuicTag('K', 'E', 'X', 'S');
constexpr QuicTag kCOPT = MakeQuicTag('C', 'O', 'P', 'T');
constexpr QuicTag kMSPC = MakeQuicTag('M', 'S', 'P', 'C');
constexpr QuicTag kTCID = MakeQuicTag('T', 'C', 'I', 'D');
constexpr QuicTag kSWND = MakeQuicTag('S', 'W', 'N', 'D');
constexpr QuicTag kSRBF = MakeQuicTag('S', 'R', 'B', 'F');
constexpr QuicTag kICSL = MakeQuicTag('I', 'C', 'S', 'L');
constexpr QuicTag kMIDS = MakeQuicTag('M', 'I', 'D', 'S');
constexpr QuicTag kSCLS = MakeQuicTag('S', 'C', 'L', 'S');
constexpr QuicTag kIRTT = MakeQuicTag('I', 'R', 'T', 'T');
constexpr QuicTag kCFCW = MakeQuicTag('C', 'F', 'C', 'W');
constexpr QuicTag kSFCW = MakeQuicTag('S', 'F', 'C', 'W');
constexpr QuicTag kRCID = MakeQuicTag('R', 'C', 'I', 'D');
// Handshake values of the hellos, rejections and server configs.
constexpr QuicTag kSCID = MakeQuicTag('S', 'C', 'I', 'D');
constexpr QuicTag kSTK = MakeQuicTag('S', 'T', 'K', '\0');
constexpr QuicTag kPROF = MakeQuicTag('P', 'R', 'O', 'F');
constexpr QuicTag kSNO = MakeQuicTag('S', 'N', 'O', '\0');
constexpr QuicTag kPUBS = MakeQuicTag('P', 'U', 'B', 'S');
constexpr QuicTag kOBIT = MakeQuicTag('O', 'B', 'I', 'T');
constexpr QuicTag kEXPY = MakeQuicTag('E', 'X', 'P', 'Y');
constexpr QuicTag kSTTL = MakeQuicTag('S', 'T', 'T', 'L');
constexpr QuicTag kNONP = MakeQuicTag('N', 'O', 'N', 'P');
constexpr QuicTag kNONC = MakeQuicTag('N', 'O', 'N', 'C');
constexpr QuicTag kXLCT = MakeQuicTag('X', 'L', 'C', 'T');
constexpr QuicTag kCCRT = MakeQuicTag('C', 'C', 'R', 'T');
constexpr QuicTag kCSCT = MakeQuicTag('C', 'S', 'C', 'T');
constexpr QuicTag kCTIM = MakeQuicTag('C', 'T', 'I', 'M');
constexpr QuicTag kIFEC = MakeQuicTag('I', 'F', 'E', 'C');
constexpr QuicTag kX509 = MakeQuicTag('X', '5', '0', '9');
constexpr QuicTag kC255 = MakeQuicTag('C', '2', '5', '5');
constexpr QuicTag kP256 = MakeQuicTag('P', '2', '5', '6');
constexpr QuicTag kCertificateTag = MakeQuicTag('C', 'R', 'T', '\xff');
// The leaf certificate's signature over the server config, beside the chain.
constexpr QuicTag kCSIG = MakeQuicTag('C', 'S', 'I', 'G');
// Labels of the key derivation; each goes in with its terminating zero byte.
inline constexpr char kInitialLabel[] = "QUIC key expansion";
inline constexpr char kForwardSecureLabel[] = "QUIC forward secure key expansion";
inline constexpr char kCETVLabel[] = "QUIC CETV block";
constexpr QuicTag kRREJ = MakeQuicTag('R', 'R', 'E', 'J');
constexpr QuicTag kCC20 = MakeQuicTag('C', 'C', '2', '0');
constexpr QuicTag kAESG = MakeQuicTag('A', 'E', 'S', 'G');

// Negotiated-configuration tags and connection options.
constexpr QuicTag kCLOP = MakeQuicTag('C', 'L', 'O', 'P');
constexpr QuicTag kNCMR = MakeQuicTag('N', 'C', 'M', 'R');
constexpr QuicTag kASAD = MakeQuicTag('A', 'S', 'A', 'D');
constexpr QuicTag kFHL2 = MakeQuicTag('F', 'H', 'L', '2');
constexpr QuicTag kSMHL = MakeQuicTag('S', 'M', 'H', 'L');
constexpr QuicTag kSVER = MakeQuicTag('S', 'V', 'E', 'R');
constexpr QuicTag kTBBR = MakeQuicTag('T', 'B', 'B', 'R');
constexpr QuicTag kQUDS = MakeQuicTag('Q', 'U', 'D', 'S');
constexpr QuicTag kQBLK = MakeQuicTag('Q', 'B', 'L', 'K');
constexpr QuicTag kQCS1 = MakeQuicTag('Q', 'C', 'S', '1');
constexpr QuicTag kQCS2 = MakeQuicTag('Q', 'C', 'S', '2');
constexpr QuicTag kQCS3 = MakeQuicTag('Q', 'C', 'S', '3');
constexpr QuicTag kIFW6 = MakeQuicTag('I', 'F', 'W', '6');
constexpr QuicTag kIFW7 = MakeQuicTag('I', 'F', 'W', '7');
constexpr QuicTag kIFW8 = MakeQuicTag('I', 'F', 'W', '8');
constexpr QuicTag kIFW9 = MakeQuicTag('I', 'F', 'W', '9');
constexpr QuicTag kIFWa = MakeQuicTag('I', 'F', 'W', 'a');
// Connection options: MTU probing, ack decimation, RTO counts, no stop-waiting.
constexpr QuicTag kMTUH = MakeQuicTag('M', 'T', 'U', 'H');
constexpr QuicTag kMTUL = MakeQuicTag('M', 'T', 'U', 'L');
constexpr QuicTag kACKD = MakeQuicTag('A', 'C', 'K', 'D');
constexpr QuicTag kAKD2 = MakeQuicTag('A', 'K', 'D', '2');
constexpr QuicTag kAKD3 = MakeQuicTag('A', 'K', 'D', '3');
constexpr QuicTag kAKD4 = MakeQuicTag('A', 'K', 'D', '4');
constexpr QuicTag k5RTO = MakeQuicTag('5', 'R', 'T', 'O');
constexpr QuicTag k3RTO = MakeQuicTag('3', 'R', 'T', 'O');
constexpr QuicTag kNSTP = MakeQuicTag('N', 'S', 'T', 'P');

constexpr size_t kMaxEntries = 128;
// The tag and end offset of one index entry.
constexpr size_t kQuicEntrySize = 8;

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_CRYPTO_PROTOCOL_H_
