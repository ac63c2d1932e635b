// The inference adapter over the engine's light predictor.
#include "vision/nn_predictor.h"

#include <gtest/gtest.h>

#include "vision/tests/face_test_models.h"

namespace qzface {
namespace {

using Header = std::map<std::string, std::string>;

Header full_header(int m_len, int p_len, int extra_len, int outputs = 1) {
  return {{"m_len", std::to_string(m_len)},
          {"p_len", std::to_string(p_len)},
          {"extra_len", std::to_string(extra_len)},
          {"model_num", "1"},
          {"model_channel", "2"},
          {"model_height", "2"},
          {"model_width", "3"},
          {"output_tensor_num", std::to_string(outputs)}};
}

std::unique_ptr<INNPredictor> make(const Header& header) {
  INNPredictor* raw = nullptr;
  EXPECT_EQ(INNPredictorFactory::create_varsok_lite_predictor({1, 2}, header, &raw), 0);
  return std::unique_ptr<INNPredictor>(raw);
}

TEST(NNPredictorTest, FactoryReadsEveryKey) {
  for (const char* missing : {"m_len", "model_width", "output_tensor_num"}) {
    Header header = full_header(1, 2, 3);
    header.erase(missing);
    INNPredictor* out = reinterpret_cast<INNPredictor*>(0x1);
    EXPECT_EQ(INNPredictorFactory::create_varsok_lite_predictor({1, 1}, header, &out), -2)
        << missing;
    EXPECT_EQ(out, reinterpret_cast<INNPredictor*>(0x1));
  }
  Header header = full_header(1, 2, 3);
  header["model_num"] = "12abc";
  header["model_channel"] = "abc";
  header["model_height"] = " +7";
  auto adapter = make(header);
  const auto& s = static_cast<INNVarsokLitePredictor*>(adapter.get())->settings();
  EXPECT_EQ(s.model_num, 12);
  EXPECT_EQ(s.model_channel, 0);
  EXPECT_EQ(s.model_height, 7);
  EXPECT_EQ(s.power_mode, 1);
  EXPECT_EQ(s.thread_num, 2);
}

TEST(NNPredictorTest, ContentLengthMustAddUp) {
  const std::string model = testing::write_engine_model({});
  const int m = static_cast<int>(model.size());
  const std::string content = std::string(8, 'P') + model + std::string(4, 'E');
  struct Case {
    Header header;
    size_t len;
    int status;
  };
  const Case cases[] = {
      {full_header(m, 8, 4), content.size(), 0},
      {full_header(m, 8, 4), content.size() - 1, -1},
      {full_header(m, 8, 4), content.size() + 1, -1},
      {full_header(m, 4, 8), content.size(), -1},  // the engine model starts elsewhere
      {full_header(100, 8, 4), 111, -1},
      {full_header(100, 8, 4), 113, -1},
      {full_header(m + 12, -8, 4), content.size(), -1},
      {full_header(-1, 8, m + 5), content.size(), -1},
  };
  for (const auto& c : cases) {
    auto adapter = make(c.header);
    EXPECT_EQ(adapter->init(c.len, reinterpret_cast<const unsigned char*>(content.data())),
              c.status)
        << c.header.at("m_len") << "/" << c.header.at("p_len") << "/" << c.header.at("extra_len")
        << " with " << c.len << " bytes";
  }
  // Lengths that overflow an int are refused, not wrapped.
  Header huge = full_header(m, 8, 4);
  huge["m_len"] = "4294967296";
  EXPECT_EQ(
      make(huge)->init(content.size(), reinterpret_cast<const unsigned char*>(content.data())), -1);
}

TEST(NNPredictorTest, PredictRunsTheEngine) {
  const std::string model = testing::write_engine_model({});
  auto adapter = make(full_header(static_cast<int>(model.size()), 0, 0));
  Tensor<float> input;
  Shape shape;
  shape.add_dims(1, 2, 2, 3);
  ASSERT_TRUE(input.reshape(shape));
  for (int i = 0; i < 12; ++i) input.data[i] = 0.5f * i;
  std::vector<Tensor<float>> outputs(3);
  EXPECT_EQ(adapter->predict(input, outputs), -1);  // before init
  EXPECT_TRUE(outputs.empty());
  ASSERT_EQ(adapter->init(model.size(), reinterpret_cast<const unsigned char*>(model.data())), 0);
  EXPECT_EQ(adapter->get_input_shape().dims, (std::vector<int>{1, 2, 2, 3}));
  ASSERT_EQ(adapter->predict(input, outputs), 0);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].shape.dims, (std::vector<int>{1, 2, 2, 3}));
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(outputs[0].data[i], 0.5f * i);

  // An input with an empty dimension runs, and the model hands back an empty output.
  Shape hollow;
  hollow.add_dims(1, 2, 0, 3);
  Tensor<float> empty;
  ASSERT_TRUE(empty.reshape(hollow));
  ASSERT_EQ(adapter->predict(empty, outputs), 0);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].shape.dims, (std::vector<int>{1, 2, 0, 3}));
  EXPECT_EQ(outputs[0].data, nullptr);

  Shape three;
  three.add_dims(2, 6, 1ul);
  Tensor<float> flat;
  ASSERT_TRUE(flat.reshape(three));
  EXPECT_EQ(adapter->predict(flat, outputs), -1);

  Shape other;
  other.add_dims(1, 3, 64, 64);
  EXPECT_EQ(adapter->reshape_input(other), 0);
  EXPECT_EQ(adapter->get_input_shape().dims, other.dims);
  EXPECT_EQ(adapter->uninit(), 0);
  EXPECT_EQ(adapter->predict(input, outputs), -1);
}

TEST(NNPredictorTest, OutputCountFollowsTheHeader) {
  const std::string model =
      testing::write_engine_model({{{2, 3}, {1, 2, 3, 4, 5, 6}}, {{1}, {-7}}});
  for (int count : {0, 1, 2, 3}) {
    auto adapter = make(full_header(static_cast<int>(model.size()), 0, 0, count));
    ASSERT_EQ(adapter->init(model.size(), reinterpret_cast<const unsigned char*>(model.data())), 0);
    Tensor<float> input;
    Shape shape;
    shape.add_dims(1, 1, 1, 1);
    ASSERT_TRUE(input.reshape(shape));
    input.data[0] = 0;
    std::vector<Tensor<float>> outputs;
    const int status = adapter->predict(input, outputs);
    if (count == 3) {  // more than the model has
      EXPECT_EQ(status, -1);
      continue;
    }
    ASSERT_EQ(status, 0);
    ASSERT_EQ(outputs.size(), static_cast<size_t>(count));
    if (count >= 1) EXPECT_EQ(outputs[0].shape.dims, (std::vector<int>{2, 3}));
    if (count >= 1) EXPECT_FLOAT_EQ(outputs[0].data[5], 6);
    if (count == 2) EXPECT_FLOAT_EQ(outputs[1].data[0], -7);
  }
}

TEST(TensorTest, ReshapeAndCopy) {
  Tensor<float> t;
  Shape zero;
  zero.add_dims(1, 0, 4);
  ASSERT_TRUE(t.reshape(zero));
  EXPECT_EQ(t.data, nullptr);
  ASSERT_TRUE(t.reshape(Shape{}));
  EXPECT_EQ(t.data, nullptr);
  Shape two;
  two.add_dims(2);
  ASSERT_TRUE(t.reshape(two));
  t.data[0] = 1;
  t.data[1] = 2;
  Tensor<float> copy(t);
  EXPECT_NE(copy.data, t.data);
  EXPECT_FLOAT_EQ(copy.data[1], 2);
  ASSERT_TRUE(t.reshape(t.shape));  // its own shape: still a fresh array of two
  EXPECT_EQ(t.shape.dims, std::vector<int>{2});
}

}  // namespace
}  // namespace qzface
