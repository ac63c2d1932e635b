#include "platform/mkl/mkl_service.h"
#include "visioninfer/lite/api/varsok_api.h"
#include "visioninfer/lite/core/program.h"
#include "visioninfer/lite/model_parser/model_parser.h"

namespace varsok::lite {

void LightPredictorImpl::Init(const lite_api::MobileConfig& config) {
  if (!config.lite_model_file().empty()) {
    raw_predictor_ =
        std::make_unique<LightPredictor>(config.lite_model_file(), config.is_model_from_memory());
  } else {
    raw_predictor_ = std::make_unique<LightPredictor>(
        config.model_dir(), config.model_buffer(), config.param_buffer(),
        config.is_model_from_memory(), lite_api::LiteModelType::kNaiveBuffer);
  }
  mode_ = config.power_mode();
  threads_ = config.threads();
  MKL_Set_Num_Threads(std::max(config.x86_math_num_threads(), 1));
}

std::unique_ptr<lite_api::Tensor> LightPredictorImpl::GetInput(int i) {
  return std::make_unique<lite_api::Tensor>(
      static_cast<void*>(raw_predictor_->GetInput(static_cast<uint64_t>(static_cast<int64_t>(i)))));
}

std::unique_ptr<const lite_api::Tensor> LightPredictorImpl::GetOutput(int i) const {
  return std::make_unique<const lite_api::Tensor>(static_cast<const void*>(
      raw_predictor_->GetOutput(static_cast<uint64_t>(static_cast<int64_t>(i)))));
}

void LightPredictorImpl::Run() { raw_predictor_->program()->Run(); }

std::shared_ptr<lite_api::VarsokPredictor> LightPredictorImpl::Clone() { CheckFailed(); }

std::shared_ptr<lite_api::VarsokPredictor> LightPredictorImpl::Clone(
    const std::vector<std::string>&) {
  CheckFailed();
}

std::string LightPredictorImpl::GetVersion() const { return version(); }

std::vector<std::string> LightPredictorImpl::GetInputNames() {
  return raw_predictor_->GetInputNames();
}

std::vector<std::string> LightPredictorImpl::GetOutputNames() {
  return raw_predictor_->GetOutputNames();
}

std::unique_ptr<lite_api::Tensor> LightPredictorImpl::GetInputByName(const std::string& name) {
  return std::make_unique<lite_api::Tensor>(
      static_cast<void*>(raw_predictor_->GetInputByName(name)));
}

std::unique_ptr<const lite_api::Tensor> LightPredictorImpl::GetTensor(
    const std::string& name) const {
  Variable* var = raw_predictor_->program()->exec_scope()->FindVar(name);
  Check(var != nullptr);
  return std::make_unique<const lite_api::Tensor>(static_cast<const void*>(&var->Get<TensorLite>()));
}

}  // namespace varsok::lite

namespace varsok::lite_api {

template <>
std::shared_ptr<VarsokPredictor> CreateVarsokPredictor(const MobileConfig& config) {
  auto predictor = std::make_shared<lite::LightPredictorImpl>();
  predictor->Init(config);
  return predictor;
}

}  // namespace varsok::lite_api
