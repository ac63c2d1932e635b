// "generate_proposals": proposals from the scores and box deltas of the
// anchors, with the image's information in "ImInfo".
#include "visioninfer/lite/operators/generate_proposals_op.h"

#include "visioninfer/lite/operators/anchors.h"

namespace varsok::lite {
namespace operators {
namespace {

class GenerateProposalsOpLite : public ProposalsOpLite<GenerateProposalsParam> {
 public:
  explicit GenerateProposalsOpLite(const std::string& type)
      : ProposalsOpLite(type, "ImInfo", &GenerateProposalsParam::ImInfo) {}
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(generate_proposals, GenerateProposalsOpLite)

}  // namespace varsok::lite
