// "generate_proposals_v2": proposals from the scores and box deltas of the
// anchors, with the image's shape in "ImShape".
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/generate_proposals_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class GenerateProposalsV2OpLite : public ProposalsOpLite<GenerateProposalsV2Param> {
 public:
  explicit GenerateProposalsV2OpLite(const std::string& type)
      : ProposalsOpLite(type, "ImShape", &GenerateProposalsV2Param::ImShape) {}
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(generate_proposals_v2, GenerateProposalsV2OpLite)

}  // namespace varsok::lite
