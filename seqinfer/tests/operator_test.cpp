/*
 * Checks how operators are created from their type keys, and what they accept or refuse at set-up
 * and at run. The factory tests call Operator::create_operator with a bare config. Later ones
 * describe a one-operator model as an OpModel, load it into an OpGraph, and either compare its
 * outputs with those of a variant of the same model or look for a report. Compared graphs are
 * loaded separately, because a graph keeps its states between runs. A ReportCapture is made ahead
 * of the load or run whose reports a test reads, and a null graph stands for a refused set-up.
 */
#include "seqinfer/core/operator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/mobile/operators/activation_op.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::AttrSpec;
using seqinfer_test::Fed;
using seqinfer_test::OpGraph;
using seqinfer_test::OpInput;
using seqinfer_test::OpModel;
using seqinfer_test::ReportCapture;

// Fills in the name and the type key alone, so creation has nothing but the key to choose a class
// by.
OperatorConfig config_of(const std::string& type) {
  OperatorConfig c;
  c.name = "op";
  c.type = type;
  return c;
}

TEST(OperatorFactoryTest, RegistryHoldsEveryTypeKeyOnce) {
  std::set<std::string> keys;
  for (const auto& e : operator_registry()) keys.insert(e.key);
  // The registry's length and the number of distinct keys are checked apart: a key entered twice
  // in place of another keeps the first at 155 but drops the second to 154. Adding an operator to
  // the registry means changing both numbers.
  EXPECT_EQ(operator_registry().size(), 155u);
  EXPECT_EQ(keys.size(), 155u);
  for (const char* k : {"activation", "las_decoder_v5", "context_conv_complex64", "wavernn",
                        "tacotron_switch", "restore_nms", "trunc"})
    EXPECT_TRUE(keys.count(k)) << k;
  EXPECT_FALSE(keys.count("las_decoder_v6"));
}

TEST(OperatorFactoryTest, CreatesByExactKeyAndReportsTheRest) {
  // create_operator hands back a raw pointer that the caller owns, so the test puts it in a
  // unique_ptr at once.
  std::unique_ptr<Operator> op(Operator::create_operator(config_of("activation")));
  ASSERT_NE(op, nullptr);
  EXPECT_NE(dynamic_cast<ActivationOp*>(op.get()), nullptr);
  ReportCapture log;
  // An empty type gives null without a report, unlike an unknown one. This must stay ahead of the
  // loop below, which fills the same log.
  EXPECT_EQ(Operator::create_operator(config_of("")), nullptr);
  EXPECT_TRUE(log.reports().empty());
  // The lookup is exact: a capital letter or a version one past the last known is an unknown key.
  // The newline in the expected text pins the end of the key, so a report that names a longer key
  // does not match.
  for (const char* k : {"Activation", "las_decoder_v6", "no_such_op"}) {
    EXPECT_EQ(Operator::create_operator(config_of(k)), nullptr) << k;
    EXPECT_TRUE(log.contains(std::string("can't find op ") + k + "\n")) << k;
  }
}

// An operator that carries a number, so that made_by can tell which factory built it. Nothing here
// runs or resizes it; the two overrides exist because the base class asks for them.
class MarkedOp : public Operator {
 public:
  explicit MarkedOp(int mark) : mark(mark) {}
  bool run() override { return true; }
  bool resize() override { return true; }
  const int mark;
};
// Two factories that differ only in the mark they give, so a nested override can be told from the
// one around it. Each returns a new object that passes to whoever called create_operator.
Operator* create_first(const OperatorConfig&) { return new MarkedOp(1); }
Operator* create_second(const OperatorConfig&) { return new MarkedOp(2); }

// 0 for the engine's own class, else the mark of the override's object.
int made_by(const char* key) {
  std::unique_ptr<Operator> op(Operator::create_operator(config_of(key)));
  // -1 means that no operator was created, which keeps a failed creation apart from the 0 of an
  // engine class.
  if (!op) return -1;
  // The cast gives null for an object that is not a MarkedOp, and that is how the engine's own
  // classes come out as 0.
  const auto* m = dynamic_cast<const MarkedOp*>(op.get());
  return m ? m->mark : 0;
}

// Each override lasts as long as its ScopedOperatorFactory object, so the objects need names: an
// unnamed temporary would end with its own statement. The marks seen in turn are 0, 1, 2, 1, 0, as
// the inner scope gives way to the outer one and the outer one to the engine's class.
TEST(OperatorFactoryTest, ScopedFactoryWinsAndNestedScopesRestore) {
  EXPECT_EQ(made_by("activation"), 0);
  {
    const ScopedOperatorFactory outer("activation", create_first);
    EXPECT_EQ(made_by("activation"), 1);
    {
      const ScopedOperatorFactory inner("activation", create_second);
      EXPECT_EQ(made_by("activation"), 2);
    }
    EXPECT_EQ(made_by("activation"), 1);
    // The override is bound to its key: while "activation" is replaced, another type still gets
    // the engine's class.
    EXPECT_EQ(made_by("softmax"), 0);
  }
  EXPECT_EQ(made_by("activation"), 0);
  // Every key of the table has its class now, so none takes a supplied one,
  // and the override still wins over the engine's class.
  EXPECT_FALSE(set_operator_factory("tp_ar_decoder_v2", create_first));
  // The factory refused just above must leave no trace, so the key still gives the engine's class.
  EXPECT_EQ(made_by("tp_ar_decoder_v2"), 0);
  {
    const ScopedOperatorFactory scope("tp_ar_decoder_v2", create_second);
    EXPECT_EQ(made_by("tp_ar_decoder_v2"), 2);
  }
  EXPECT_EQ(made_by("tp_ar_decoder_v2"), 0);
}

// A refused set-up reports under the source of the operator's type key,
// also where one class or one file serves several keys, and from the
// helpers those operators share.
TEST(OperatorTest, ReportsNameTheSourceOfTheTypeKey) {
  // Makes n fed inputs x0, x1 and so on, each declared with shape {1}. Only their number matters
  // here, since the models are meant to fail before anything is fed.
  const auto inputs = [](int n) {
    std::vector<OpInput> in;
    for (int i = 0; i < n; ++i) in.push_back(OpInput::Fed("x" + std::to_string(i)));
    return in;
  };
  // Each row pairs a type key with a number of inputs at which set-up fails when no attributes are
  // given. If an operator comes to accept that number, its row needs another one, or the graph
  // will load and the test fail.
  struct Case {
    const char* type;
    int inputs;
  } cases[] = {
      {"period_sum", 5},
      {"period_avg", 5},
      {"tts_mel_normalize", 3},
      {"tacotron_label", 5},
      {"tacotron_switch", 5},
      {"duration_to_score", 5},
      {"duration_to_se", 5},
      {"upsample_by_phone_duration", 5},
      {"tacotron_decoder", 1},
      {"tacotron_decoder_v2", 1},
      {"tacotron_decoder_v3", 1},
      {"tacotron_decoder_v3_stream", 1},
      {"tacotron_decoder_v4_stream", 1},
      {"tacotron_decoder_v5_stream", 1},
      {"tp_ar_decoder", 1},
      {"tp_ar_decoder_v2", 1},
      {"clip", 5},
  };
  for (const Case& k : cases) {
    ReportCapture log;
    OpGraph g(OpModel{k.type, inputs(k.inputs)});
    EXPECT_EQ(g.graph, nullptr) << k.type;
    ASSERT_FALSE(log.reports().empty()) << k.type;
    const std::string head = "[FATAL] kesto_score " + std::string(k.type) + "_op:";
    // rfind with position 0 can match only at the start, so this is a prefix test on the first
    // report; later reports are not looked at. The head ends in "_op:", so "tacotron_decoder_op:"
    // is not satisfied by a report from "tacotron_decoder_v2_op:".
    EXPECT_EQ(log.reports()[0].rfind(head, 0), 0u) << log.all();
  }
}

// Works on a bare operator with no graph behind it. An index past the end, a negative one, and
// index 0 of an empty output list must all give null and not read outside the vector.
TEST(OperatorTest, AccessorsAndFrames) {
  ActivationOp op;
  Tensor t;
  op._inputs.push_back(&t);
  EXPECT_EQ(op.get_input_tensor(0), &t);
  EXPECT_EQ(op.get_input_tensor(1), nullptr);
  EXPECT_EQ(op.get_input_tensor(-1), nullptr);
  EXPECT_EQ(op.get_output_tensor(0), nullptr);
  ReportCapture log;
  EXPECT_TRUE(op.set_cur_frames(12));
  EXPECT_EQ(op._cur_frames, 12);
  // A negative count is refused and reported, and the 12 set before it must survive the failed
  // call.
  EXPECT_FALSE(op.set_cur_frames(-1));
  EXPECT_EQ(op._cur_frames, 12);
  EXPECT_TRUE(log.contains("cur_frames < 0"));
}

// Names match exactly and in lower case. Anything else maps to NO_ACTIVATION_TYPE, including the
// empty name and names of real activations such as softmax that this function does not cover.
TEST(OperatorTest, StrToAct) {
  EXPECT_EQ(kesto_str_to_act("sigmoid"), KestoActivationType::SIGMOID);
  EXPECT_EQ(kesto_str_to_act("tanh"), KestoActivationType::TANH);
  EXPECT_EQ(kesto_str_to_act("relu"), KestoActivationType::RELU);
  for (const char* n : {"", "Sigmoid", "relu6", "softsign", "softmax"})
    EXPECT_EQ(kesto_str_to_act(n), KestoActivationType::NO_ACTIVATION_TYPE) << n;
}

// Builds a model whose inputs x0, x1 and so on are all fed. Their declared shape is just {1}; the
// real shape comes with each call to OpGraph::run, so one model serves any test shape.
OpModel fed_op(const std::string& type, int inputs, std::vector<AttrSpec> attrs = {}) {
  OpModel m{type, {}, std::move(attrs)};
  for (int i = 0; i < inputs; ++i) m.inputs.push_back(OpInput::Fed("x" + std::to_string(i)));
  return m;
}

// Cycles through 0.5, 1.5, 2.5, 3.5 and 4.5, so ramp(6) ends in 0.5 again. No value is zero or
// negative, which lets the tables below use it as a divisor, as the base of a power and as the
// input of a logarithm.
std::vector<float> ramp(int64_t n) {
  std::vector<float> v;
  for (int64_t k = 0; k < n; ++k) v.push_back(static_cast<float>(k % 5) + 0.5f);
  return v;
}

// A model's activation plan may put an operator's output on one of its
// inputs. Operators that read their inputs while they write an output of
// another layout refuse it, whether the output is the input's tensor or a
// tensor of its own on the input's buffer; those that work in place still run.
TEST(OperatorTest, OutputOverAnInputIsRefusedUnlessTheOperatorWorksInPlace) {
  using A = AttrSpec;
  // `fed` holds one shape for each fed input, in model order, and `over` is the index of the input
  // that output 0 is laid on. The audio_splice row writes its model out because it declares its
  // input as {1, 2}, where fed_op would declare {1}.
  const struct Case {
    const char* name;
    OpModel model;
    std::vector<std::vector<int32_t>> fed;
    int over;
  } cases[] = {
      {"concat", fed_op("concat", 2), {{2, 3}, {2, 5}}, 1},
      {"broadcast_concat", fed_op("broadcast_concat", 2), {{6, 4}, {3, 2}}, 0},
      {"repeat", fed_op("repeat", 1, {A::Ints("repeats", {3})}), {{2, 5}}, 0},
      {"trunc", fed_op("trunc", 1, {A::Int("size", -2)}), {{6, 3}}, 0},
      {"cmvn", fed_op("cmvn", 1, {A::Int("context", 3), A::Int("skip", 2)}), {{6, 2}}, 0},
      {"duration_to_score",
       fed_op("duration_to_score", 1, {A::Str("version", "v1"), A::Float("scale", 1.0f)}),
       {{3}},
       0},
      {"upsample_by_phone_duration", fed_op("upsample_by_phone_duration", 2), {{2, 1}, {2, 2}}, 1},
      {"slice", fed_op("slice", 1, {A::Ints("start", {1}), A::Ints("end", {3})}), {{2, 4}}, 0},
      {"onehot_splice", fed_op("onehot_splice", 1, {A::Ints("range", {3, 5})}), {{2, 2}}, 0},
      {"overlap_and_add",
       fed_op("overlap_and_add", 1, {A::Int("frame_length", 4), A::Int("frame_step", 2)}),
       {{3, 4}},
       0},
      {"audio_splice",
       {"audio_splice",
        {OpInput{"x", {1, 2}}},
        {A::Int("left_context", 1), A::Int("right_context", 1), A::Int("is_stream", 0)}},
       {{4, 2}},
       0},
  };
  for (const Case& c : cases) {
    // With true, build() lists the input's own tensor as the output. With false it adds a tensor
    // y0 on the same buffer, so an operator that compared only tensor pointers would miss the
    // overlap.
    for (const bool same_tensor : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (same_tensor ? " over the tensor" : " over the buffer"));
      OpModel m = c.model;
      m.over = c.over;
      m.same_tensor = same_tensor;
      ReportCapture reports;
      OpGraph g(m);
      // The load has to succeed: the overlap is to be refused by the run, not by set-up.
      ASSERT_NE(g.graph, nullptr);
      std::vector<Fed> fed;
      for (const auto& dims : c.fed) {
        // The product of the dimensions is the number of values to feed, for example 6 * 4 = 24
        // for the first input of broadcast_concat.
        int64_t n = 1;
        for (int32_t d : dims) n *= d;
        fed.push_back({ramp(n), dims});
      }
      EXPECT_FALSE(g.run(fed));
      EXPECT_TRUE(reports.contains("op op cannot write its input in place"));
    }
  }
  // The reshape writes nothing when its output's memory is its input's.
  OpModel reshape = fed_op("reshape", 1, {A::Ints("dims", {6, -1})});
  // same_tensor stays false, so the output is a tensor of its own, with its own shape, on the
  // buffer of input 0. The 24 values fed below can then take a new shape without being moved.
  reshape.over = 0;
  OpGraph g(reshape);
  ASSERT_NE(g.graph, nullptr);
  ReportCapture reports;
  EXPECT_TRUE(g.run({{ramp(24), {2, 3, 4}}}));
  EXPECT_FALSE(reports.contains("cannot write its input in place"));
}

// An earlier layer's output of one-byte elements, which no float fits.
OpInput narrow_unread() {
  OpInput in = OpInput::Unset("unread", {3});
  in.data_type = 3;
  return in;
}

// Operators whose inputs and outputs the model does not count read only the
// ones they use: with a further input and a further output, both of a kind
// no float fits, each gives the output 0 it gives without them, and with
// fewer than it reads each is refused at set-up.
TEST(OperatorTest, InputsAndOutputsPastThoseReadAreLeftAlone) {
  // Copies the integers bit for bit into a constant's bytes. OpInput::Const would not do, as it
  // takes floats and would store their float patterns.
  const auto ints = [](std::vector<int32_t> v) {
    std::vector<uint8_t> b(4 * v.size());
    std::memcpy(b.data(), v.data(), b.size());
    return b;
  };
  // used_inputs and used_outputs are the smallest numbers the operator must be given: the test
  // adds to them for the model that has to work and takes one away for the models that have to be
  // refused.
  struct Case {
    const char* name;
    OpModel m;
    std::vector<Fed> fed;
    size_t used_inputs;
    int used_outputs = 1;
    // The inputs added; none where the model's own check counts them.
    std::vector<OpInput> extra = {narrow_unread()};
  } cases[] = {
      {"sru",
       {"sru", {OpInput::Fed("x")}, {AttrSpec::Int("output_dim", 2)}},
       {{{0.1f, 0.2f, -0.3f, 0.4f, 0.5f, -0.6f, 0.7f, 0.8f, 0.9f, -1.0f, 1.1f, 1.2f, 0.3f, 0.2f,
          0.1f, 0.0f},
         {2, 8}}},
       1},
      {"transpose",
       {"transpose", {OpInput::Fed("x")}, {AttrSpec::Ints("transpose", {1, 0})}},
       {{{1, 2, 3, 4, 5, 6}, {2, 3}}},
       1},
      {"onehot_splice",
       {"onehot_splice", {OpInput::Fed("x")}, {AttrSpec::Ints("range", {3, 5})}},
       {{{2, 4, 0, 1}, {2, 2}}},
       1},
      {"sum",
       {"sum", {OpInput::Fed("x")}, {AttrSpec::Int("dim", 1)}},
       {{{1, 2, 3, 4, 5, 6}, {2, 3}}},
       1},
      {"cusum",
       {"cusum",
        {OpInput::Fed("x")},
        {AttrSpec::Int("left_context", 0), AttrSpec::Int("right_context", 0),
         AttrSpec::Int("dim_context", 1)}},
       {{{1, 2, 3, 4}, {4, 1}}},
       1},
      {"image_pool",
       {"image_pool",
        {OpInput::Fed("x")},
        {AttrSpec::Int("win_width", 2), AttrSpec::Int("stride_width", 2),
         AttrSpec::Str("pool_type", "maxPooling")}},
       {{{1, 5, 2, 3, 7, 0, 4, 4}, {1, 1, 2, 4}}},
       1},
      {"arange",
       {"arange", {OpInput::Fed("x")}, {AttrSpec::Int("start", 1), AttrSpec::Int("end", 4)}},
       {{{0, 0}, {2, 1}}},
       1},
      {"broadcast_concat",
       {"broadcast_concat", {OpInput::Fed("x0"), OpInput::Fed("x1")}},
       {{{1, 2, 3, 4, 5, 6, 7, 8}, {4, 2}}, {{9, 10}, {2, 1}}},
       2},
      {"switch_slice",
       {"switch_slice",
        {OpInput::Fed("x"), OpInput::Fed("id")},
        {AttrSpec::Int("step", 2), AttrSpec::Int("class_num", 2)}},
       {{{1, 2, 3, 4, 5, 6, 7, 8}, {2, 4}}, {{1}, {1}}},
       2,
       1,
       {}},
      {"rnn",
       {"rnn", {OpInput::Fed("x"), OpInput::Const("w", {2, 2}, {0.5f, -0.25f, 0.75f, 0.1f})}},
       {{{0.1f, 0.2f, 0.3f, -0.4f, 0.5f, 0.6f}, {3, 2}}},
       2,
       1,
       // Only a third of three inputs is a bias: with four none is added.
       {OpInput::Const("b", {2}, {5, 6}), OpInput::Const("unread", {3}, {7, 8, 9})}},
      {"class_softmax_out_two",
       {"class_softmax_out_two",
        {OpInput::Fed("x0"), OpInput::Fed("x1"), OpInput{"ends", {2}, ints({1, 3}), 2}}},
       {{{0, 1, 2, 0}, {2, 2}}, {{1, 2, 3, 4, 4, 3, 2, 1}, {2, 4}}},
       3,
       2,
       {}},
  };
  // The cases are taken by reference to non-const because the row's own output count is written
  // into its model before the first load.
  for (Case& k : cases) {
    k.m.outputs = k.used_outputs;
    OpGraph plain(k.m);
    ASSERT_NE(plain.graph, nullptr) << k.name;
    ASSERT_TRUE(plain.run(k.fed)) << k.name;
    OpModel more = k.m;
    more.inputs.insert(more.inputs.end(), k.extra.begin(), k.extra.end());
    more.outputs = k.used_outputs + 1;
    // The outputs the operator uses keep their kind and only the added last one becomes a one-byte
    // kind. With one used output the list is {1, 3}.
    more.output_types.assign(k.used_outputs, k.m.output_type);
    more.output_types.push_back(3);
    OpGraph g(more);
    // Records a failure and goes on to the next row. An ASSERT here would leave the test and hide
    // the results of the operators after it.
    if (!g.graph || !g.run(k.fed)) {
      ADD_FAILURE() << k.name << " with a further input and output";
      continue;
    }
    // The added inputs shift the outputs in the graph's tensor list, since build() adds the input
    // tensors first. dims(i) and y(i) count from each model's own number of inputs, so the same i
    // means the same output in both graphs.
    for (int i = 0; i < k.used_outputs; ++i) {
      EXPECT_EQ(g.dims(i), plain.dims(i)) << k.name;
      EXPECT_EQ(g.y(i), plain.y(i)) << k.name;
    }
    OpModel fewer = k.m;
    // One output fewer than the operator uses: class_softmax_out_two goes from two to one, the
    // others from one to none.
    if (k.used_outputs > 1) {
      fewer.outputs = k.used_outputs - 1;
    } else {
      fewer.outputs = 0;
    }
    ReportCapture log;
    OpGraph none(fewer);
    EXPECT_EQ(none.graph, nullptr) << k.name;
    OpModel short_of = k.m;
    // Drops the last input the operator reads. For rnn this leaves x without its weight; for an
    // operator of one input it leaves an empty list.
    short_of.inputs.resize(k.used_inputs - 1);
    OpGraph without(short_of);
    EXPECT_EQ(without.graph, nullptr) << k.name;
    EXPECT_TRUE(log.contains("was not true.")) << k.name << ": " << log.all();
  }
}

// Operators that take their data as floats whatever its kind: with every
// tensor they read or write declared as a four-byte kind other than FLOAT32
// each gives the outputs that FLOAT32 gives, and a one-byte input or output,
// which has no room for the floats, is refused at set-up.
TEST(OperatorTest, FourByteKindsAreReadAsFloats) {
  using A = AttrSpec;
  const auto k = [](std::string n, std::vector<int32_t> d, std::vector<float> v) {
    return OpInput::Const(std::move(n), std::move(d), v);
  };
  // Takes the model by value and returns the changed copy, so that a row of the table can set the
  // output count inside its initialiser.
  const auto outputs = [](OpModel m, int n) {
    m.outputs = n;
    return m;
  };
  // Holds both signs, so that clipping, negation and the slopes of prelu have something to act on.
  // Rows that need positive data use ramp instead.
  const std::vector<float> six = {0.5f, -1.25f, 2.0f, 3.5f, -0.75f, 1.0f};
  const std::vector<float> twelve = {0.1f, 0.4f, -0.2f, 0.3f,  0.9f, -0.5f,
                                     0.2f, 0.7f, 0.6f,  -0.1f, 0.8f, 0.05f};
  struct Case {
    const char* name;
    OpModel m;
    std::vector<Fed> fed;
    // The inputs read as floats; every one when empty.
    std::vector<size_t> read = {};
  } cases[] = {
      {"add_bias", {"add_bias", {OpInput::Fed("x"), k("b", {3}, {1, 2, 3})}}, {{six, {2, 3}}}},
      {"add_const", fed_op("add_const", 1, {A::Float("scalar", 1.5f)}), {{six, {2, 3}}}},
      {"add", fed_op("add", 2), {{six, {2, 3}}, {ramp(6), {2, 3}}}},
      {"mul", fed_op("mul", 2), {{six, {2, 3}}, {ramp(6), {2, 3}}}},
      {"div", fed_op("div", 2), {{six, {2, 3}}, {ramp(6), {2, 3}}}},
      {"negative", fed_op("negative", 1), {{six, {2, 3}}}},
      {"pow", fed_op("pow", 2), {{ramp(6), {2, 3}}, {six, {2, 3}}}},
      {"log", fed_op("log", 1), {{ramp(6), {2, 3}}}},
      {"clip",
       fed_op("clip", 1, {A::Float("min_val", -1), A::Float("max_val", 1)}),
       {{six, {2, 3}}}},
      {"scale",
       fed_op("scale", 1, {A::Float("scalar", 2), A::Float("scalar_add", 1)}),
       {{six, {2, 3}}}},
      {"sum", fed_op("sum", 1, {A::Int("dim", 0)}), {{six, {2, 3}}}},
      {"reduce_mean",
       {"reduce_mean",
        {OpInput::Fed("i0"), OpInput::Fed("i1"), k("syllable", {3, 2}, six),
         k("character", {3, 2}, ramp(6)), OpInput::Fed("p")}},
       {{{1, 3}, {2, 1}}, {{2, 1}, {2, 1}}, {ramp(4), {2, 2}}}},
      {"softmax", fed_op("softmax", 1), {{six, {2, 3}}}},
      {"padding",
       fed_op("padding", 1,
              {A::Int("channel", 1), A::Int("padding_top", 1), A::Int("padding_bottom", 1),
               A::Int("out_dim", 3)}),
       {{six, {2, 3}}}},
      {"dropout", fed_op("dropout", 1, {A::Float("dropout_rate", 0)}), {{six, {2, 3}}}},
      {"cusum", fed_op("cusum", 1, {A::Int("dim_context", 1)}), {{six, {6, 1}}}},
      {"onehot_splice",
       fed_op("onehot_splice", 1, {A::Ints("range", {3, 5})}),
       {{{2, 4, 0, 1}, {2, 2}}}},
      {"pos_encoding scorelib",
       {"pos_encoding", {OpInput::Fed("x"), k("s", {3}, {1, 2, 3}), k("b", {3}, {0.5f, 0, -0.5f})}},
       {{six, {2, 3}}}},
      {"pos_encoding tf",
       fed_op("pos_encoding", 1, {A::Str("encoding_type", "tf"), A::Int("has_layer_norm", 0)}),
       {{ramp(8), {2, 4}}}},
      {"pos_encoding version1",
       fed_op("pos_encoding", 2,
              {A::Str("encoding_type", "version1"), A::Int("has_layer_norm", 0),
               A::Int("version1_duration_times", 1), A::Int("version1_duration_dim", 0)}),
       {{six, {3, 2}}, {{1, 2}, {2, 1}}}},
      {"attention v1", fed_op("attention", 2), {{six, {2, 3}}, {twelve, {3, 4}}}},
      {"attention v3",
       fed_op("attention", 3,
              {A::Str("version", "v3"), A::Int("num_heads", 2), A::Int("hidden_dim", 4)}),
       {{ramp(8), {2, 4}}, {twelve, {3, 4}}, {twelve, {3, 4}}}},
      // The weights go to the product, which takes other kinds than floats.
      {"attention_pooling",
       outputs({"attention_pooling",
                {OpInput::Fed("h"), k("w1", {2, 3}, six), k("w2", {2, 2}, {1, -1, 0.5f, 2})},
                {A::Int("a_dim", 2), A::Int("r_dim", 2)}},
               2),
       {{twelve, {4, 3}}},
       {0}},
      {"multihead_self_attention",
       fed_op("multihead_self_attention", 1, {A::Int("num_heads", 1)}),
       {{twelve, {2, 6}}}},
      {"batch_norm",
       {"batch_norm", {OpInput::Fed("x"), k("g", {3}, {1, 2, 3}), k("b", {3}, {0, 1, 0})}},
       {{six, {2, 3}}}},
      {"layer_norm",
       {"layer_norm", {OpInput::Fed("x"), k("s", {3}, {1, 2, 3}), k("b", {3}, {0, 1, 0})}},
       {{six, {2, 3}}}},
      {"pool1d",
       fed_op("pool1d", 1, {A::Int("kernel", 2), A::Int("stride", 2)}),
       {{ramp(8), {4, 2}}}},
      {"prelu", {"prelu", {OpInput::Fed("x"), k("w", {3}, {0.1f, 0.2f, 0.3f})}}, {{six, {2, 3}}}},
      {"call_back", fed_op("call_back", 1), {{six, {2, 3}}}},
      {"duration_to_score",
       fed_op("duration_to_score", 1, {A::Str("version", "v3")}),
       {{{2, 3}, {2}}}},
      {"duration_to_se", outputs(fed_op("duration_to_se", 1), 2), {{{2, 3}, {2}}}},
      {"upsample_by_phone_duration",
       fed_op("upsample_by_phone_duration", 2),
       {{{2, 1}, {2, 1}}, {six, {2, 3}}}},
      {"period_sum", fed_op("period_sum", 2), {{{0, 0, 1, 0, 1}, {5}}, {ramp(5), {5}}}},
      {"period_avg", fed_op("period_avg", 2), {{{0, 0, 1, 0, 1}, {5}}, {ramp(5), {5}}}},
      {"tacotron_label", outputs(fed_op("tacotron_label", 1), 2), {{{-1, -3, -2}, {3, 1}}}},
      {"tacotron_switch",
       fed_op("tacotron_switch", 3),
       {{{1}, {1, 1}}, {six, {2, 3}}, {ramp(6), {2, 3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The results leave through pointers because ASSERT macros need a function that returns void.
    // A failed ASSERT ends only this lambda, leaving the vectors short, and the comparisons below
    // still run.
    const auto run = [&](const OpModel& m, std::vector<std::vector<float>>* ys,
                         std::vector<std::vector<int32_t>>* dims) {
      ReportCapture log;
      OpGraph g(m);
      ASSERT_NE(g.graph, nullptr) << log.all();
      // Set on every graph before the run, whichever operator it holds. It leaves the floats as
      // they are and returns true, so the call_back row is compared on unchanged data.
      g.graph->_duration_call_back = [](float*, int, int, void*) { return true; };
      ASSERT_TRUE(g.run(c.fed)) << log.all();
      for (int i = 0; i < m.outputs; ++i) {
        ys->push_back(g.y(i));
        dims->push_back(g.dims(i));
      }
    };
    std::vector<size_t> read = c.read;
    // An empty list stands for all of the inputs. attention_pooling names input 0 alone, so its
    // two weights keep their kind.
    if (read.empty())
      for (size_t i = 0; i < c.m.inputs.size(); ++i) read.push_back(i);
    std::vector<std::vector<float>> want, got;
    std::vector<std::vector<int32_t>> want_dims, got_dims;
    run(c.m, &want, &want_dims);
    OpModel kind = c.m;
    // Only the declared kind changes. The constants keep their bytes and the fed values stay the
    // same floats, so an operator that converted from the declared kind would give other numbers.
    for (size_t i : read) kind.inputs[i].data_type = 2;
    kind.output_type = 2;
    run(kind, &got, &got_dims);
    EXPECT_EQ(got_dims, want_dims);
    // Exact equality is meant: the same bits pass through the same operator, so no tolerance is
    // needed.
    EXPECT_EQ(got, want);
    // The input and the output are narrowed in separate models, so that each check is seen to
    // refuse by itself. With both narrowed in one model, the first check would hide the other.
    OpModel narrow = c.m;
    narrow.inputs[read[0]].data_type = 3;
    OpModel narrow_out = c.m;
    narrow_out.output_type = 3;
    for (const OpModel& m : {narrow, narrow_out}) {
      ReportCapture log;
      OpGraph g(m);
      EXPECT_EQ(g.graph, nullptr);
      // The text stops at the bracket, so it matches whichever tensor the failed check names.
      EXPECT_TRUE(log.contains("holds_floats(")) << log.all();
    }
  }
}

// Layers that read their input as dimension 0 rows of dimension 1 values
// read a three-dimensional one the same way: a trailing 1 changes nothing.
TEST(OperatorTest, InputsOfThreeDimensionsAreReadByTheirFirstTwo) {
  // Sixteen values serve every row, so rows * cols must stay 16: 8 x 2, 4 x 4 or 2 x 8. A new row
  // with another product would make the declared shape disagree with the data.
  const std::vector<float> x = {0.1f, 0.2f,  -0.3f, 0.4f, 0.5f, -0.6f, 0.7f, 0.8f,
                                0.9f, -1.0f, 1.1f,  1.2f, 0.3f, 0.2f,  0.1f, 0.0f};
  // `pos` is the stream position for both runs of a row. Rows that leave it out run at NONE;
  // conv1d_transpose_stream runs at START. The conv1d weights have 4 rows for a kernel of 2 over
  // frames of 2 values.
  const struct {
    const char* name;
    OpModel m;
    int32_t rows, cols;
    KestoStreamPos pos = KestoStreamPos::NONE;
  } cases[] = {
      {"conv1d",
       {"conv1d",
        {OpInput::Fed("x"), OpInput::Const("w", {4, 1}, {0.5f, -1.0f, 0.25f, 2.0f})},
        {AttrSpec::Int("kernel", 2), AttrSpec::Int("stride", 1)}},
       8,
       2},
      {"conv1d_stream",
       {"conv1d_stream",
        {OpInput::Fed("x"), OpInput::Const("w", {4, 1}, {0.5f, -1.0f, 0.25f, 2.0f}),
         OpInput::Const("b", {1}, {0.1f})},
        {AttrSpec::Int("kernel", 2), AttrSpec::Int("stride", 1)}},
       8,
       2},
      {"conv1d_transpose_stream",
       {"conv1d_transpose_stream",
        {OpInput::Fed("x"), OpInput::Const("w", {2, 2}, {0.5f, -1.0f, 0.25f, 2.0f}),
         OpInput::Const("b", {1}, {0.1f})},
        {AttrSpec::Int("kernel", 2), AttrSpec::Int("stride", 2), AttrSpec::Str("version", "v2")}},
       8,
       2,
       KestoStreamPos::START},
      {"pool1d",
       {"pool1d", {OpInput::Fed("x")}, {AttrSpec::Int("kernel", 2), AttrSpec::Int("stride", 2)}},
       4,
       4},
      {"sru", {"sru", {OpInput::Fed("x")}, {AttrSpec::Int("output_dim", 2)}}, 2, 8},
      {"rnn",
       {"rnn", {OpInput::Fed("x"), OpInput::Const("w", {2, 2}, {0.5f, -0.25f, 0.75f, 0.1f})}},
       8,
       2},
  };
  for (const auto& c : cases) {
    // Both graphs come from the same model and get the same data; only the rank given with the
    // call differs. Using one graph twice would let states left by the first run, as in the
    // recurrent and streaming layers, reach the second.
    OpGraph two(c.m), three(c.m);
    ASSERT_NE(two.graph, nullptr) << c.name;
    ASSERT_NE(three.graph, nullptr) << c.name;
    ReportCapture log;
    ASSERT_TRUE(two.run({{x, {c.rows, c.cols}}}, c.pos)) << c.name << ": " << log.all();
    ASSERT_TRUE(three.run({{x, {c.rows, c.cols, 1}}}, c.pos)) << c.name << ": " << log.all();
    EXPECT_EQ(three.dims(), two.dims()) << c.name;
    EXPECT_EQ(three.y(), two.y()) << c.name;
  }
}

// The values of a model-layout matrix M (in x out, row-major) as a weight
// of shape (in, out, c), c >= in, whose two-dimensional view (in * out rows
// of c) re-laid and read at its stride of c gives M's re-laid rows: a
// product of M's sizes then reads M. The rest holds nines.
std::vector<float> relaid_like(const std::vector<float>& m, int in, int out, int c) {
  // With in 2, out 3 and c 4 the view is 6 rows of 4. For j 2 and k 0, `at` is 8; turned round,
  // that is row 1, column 2, so it comes from row 2, column 1 of the view, and w[9] takes m[2]. c
  // must be at least `in`, or the values for one j would run into those for the next. A nine that
  // gets read shows up in the layer's output.
  std::vector<float> w(static_cast<size_t>(in) * out * c, 9.0f);
  for (int j = 0; j < out; ++j)
    for (int k = 0; k < in; ++k) {
      const int at = j * c + k;  // in the view turned round: c rows of in * out
      w[(at % (in * out)) * c + at / (in * out)] = m[k * out + j];
    }
  return w;
}

// M (rows x cols) as a weight of shape (rows, cols, c), c >= cols, read as
// stored: the first rows of its view carry M's rows.
std::vector<float> stored_like(const std::vector<float>& m, int rows, int cols, int c) {
  // With 3 rows, 2 columns and c 3 the view is 6 rows of 3: w[3] and w[4] take m[2] and m[3],
  // while w[2] and w[5] stay nine. A product that stepped by cols instead of c would pick up the
  // nines.
  std::vector<float> w(static_cast<size_t>(rows) * cols * c, 9.0f);
  for (int r = 0; r < rows; ++r)
    for (int j = 0; j < cols; ++j) w[r * c + j] = m[r * cols + j];
  return w;
}

std::vector<float> ramp_values(int n) {
  // The values lie between -0.25 and 0.25 and start -0.25, 0.1, -0.1. As 7 and 11 share no factor,
  // any eleven neighbours differ, so reading a wrong nearby element changes the result; the
  // sequence repeats from the twelfth on.
  std::vector<float> v(n);
  for (int k = 0; k < n; ++k) v[k] = 0.05f * static_cast<float>((k * 7) % 11) - 0.25f;
  return v;
}

// A weight of any rank is a tensor whose standard two-dimensional view the
// re-layout turns round and the products read at its row stride (or, left
// as stored, read directly): with the view holding the values a matrix
// would give, each layer computes what it computes with the matrix.
TEST(OperatorTest, WeightsOfThreeDimensionsAreReadAsTheirViews) {
  const std::vector<float> m6 = ramp_values(6), m8 = ramp_values(8), m12 = ramp_values(12),
                           m16 = ramp_values(16), m18 = ramp_values(18), m40 = ramp_values(40);
  // Shared by two rows below, which replace a different weight each. With a state of 2, the input
  // weight and the bias are 3 * 2 = 6 wide, wh_rz is 2 * 2 = 4 wide and wh_h is 2 wide.
  const OpModel gru{
      "gru",
      {OpInput::Fed("x"), OpInput::Const("wx", {2, 6}, m12), OpInput::Const("wh_rz", {2, 4}, m8),
       OpInput::Const("wh_h", {2, 2}, {0.3f, -0.2f, 0.1f, 0.4f}),
       OpInput::Const("bias", {6}, {0.1f, -0.1f, 0.2f, 0.0f, 0.05f, -0.05f})}};
  // `weight` is the index in the model's inputs that gets swapped for the `ranked` values of shape
  // `ranked_dims`; rows and cols are the shape of x. The last of ranked_dims is the c handed to
  // relaid_like or stored_like, and the two must agree.
  const struct {
    const char* name;
    OpModel m;
    size_t weight;
    std::vector<float> ranked;
    std::vector<int32_t> ranked_dims;
    int32_t rows, cols;
  } cases[] = {
      // x (rows, 2) times the re-laid (2, 3) weight.
      {"full",
       {"full", {OpInput::Fed("x"), OpInput::Const("w", {2, 3}, m6)}},
       1,
       relaid_like(m6, 2, 3, 4),
       {2, 3, 4},
       8,
       2},
      // x (rows, 3) times the stored (3, 2) weight.
      {"matmul",
       {"matmul", {OpInput::Fed("x"), OpInput::Const("w", {3, 2}, m6)}},
       1,
       stored_like(m6, 3, 2, 3),
       {3, 2, 3},
       4,
       3},
      // The recurrent weight (H 2, 4H 8) of an LSTM cell.
      {"lstm_tf",
       {"lstm_tf", {OpInput::Fed("x"), OpInput::Const("w", {2, 8}, m16)}},
       1,
       relaid_like(m16, 2, 8, 2),
       {2, 8, 2},
       4,
       8},
      // Frames of 3 and a state of 2 against the (5, 8) weight of an LSTM.
      {"lstm_tf_combine",
       {"lstm_tf_combine",
        {OpInput::Fed("x"), OpInput::Const("w", {5, 8}, m40),
         OpInput::Const("b", {8}, std::vector<float>(8, 0.05f))}},
       1,
       relaid_like(m40, 5, 8, 5),
       {5, 8, 5},
       4,
       3},
      // The input and recurrent weights of a GRU of H 2 over frames of 2.
      {"gru input", gru, 1, relaid_like(m12, 2, 6, 3), {2, 6, 3}, 4, 2},
      {"gru recurrent", gru, 2, relaid_like(m8, 2, 4, 2), {2, 4, 2}, 4, 2},
      // A quasi-recurrent layer's one-frame-late projection (3, 6).
      {"qrnn",
       {"qrnn",
        {OpInput::Fed("x"), OpInput::Const("w", {3, 6}, m18), OpInput::Const("u", {3, 6}, m18)}},
       2,
       relaid_like(m18, 3, 6, 3),
       {3, 6, 3},
       4,
       3},
  };
  for (const auto& c : cases) {
    OpModel ranked = c.m;
    // Replaces this one weight and keeps its name. Everything else in the two models is equal, so
    // a difference in the output can come only from how the weight is read.
    ranked.inputs[c.weight] = OpInput::Const(ranked.inputs[c.weight].name, c.ranked_dims, c.ranked);
    std::vector<float> x(static_cast<size_t>(c.rows) * c.cols);
    for (size_t k = 0; k < x.size(); ++k) x[k] = 0.1f * static_cast<float>((k * 5) % 9) - 0.4f;
    ReportCapture log;
    OpGraph two(c.m), three(ranked);
    ASSERT_NE(two.graph, nullptr) << c.name << ": " << log.all();
    ASSERT_NE(three.graph, nullptr) << c.name << ": " << log.all();
    ASSERT_TRUE(two.run({{x, {c.rows, c.cols}}})) << c.name << ": " << log.all();
    ASSERT_TRUE(three.run({{x, {c.rows, c.cols}}})) << c.name << ": " << log.all();
    EXPECT_EQ(three.dims(), two.dims()) << c.name;
    const std::vector<float> a = three.y(), b = two.y();
    // The sizes are asserted first because the loop below indexes both vectors up to the length of
    // `a`.
    ASSERT_EQ(a.size(), b.size()) << c.name;
    for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-6f) << c.name << " " << k;
  }
}

// A model that breaks one of the layer's own checks hears of that check,
// even when its input is declared with an element type the layer cannot read.
TEST(OperatorTest, ModelChecksReportBeforeElementTypes) {
  // Type 3 with no bytes: still a fed input, but declared with one-byte elements. If a layer
  // looked at the element type first, it would stop there and the condition expected below would
  // go unreported.
  const OpInput int8_x{"x", {1}, {}, 3};
  // Constants of ones, and below them weights of 0.5. Only their shapes are of interest, since
  // each model is to be refused before anything is computed.
  const auto floats = [](const char* name, int32_t n) {
    return OpInput::Const(name, {n}, std::vector<float>(n, 1.0f));
  };
  const auto weight = [](const char* name, int32_t rows, int32_t cols) {
    return OpInput::Const(name, {rows, cols}, std::vector<float>(rows * cols, 0.5f));
  };
  // `report` is the source text of the failed condition, to which expect_refused adds " was not
  // true.". Renaming a member or rewording a condition in a layer therefore means changing its
  // row. Each model breaks the condition it names: for qrnn the weight is 4 wide and 4 % 3 is 1,
  // and for full the bias has 2 values against a width of 3.
  struct Case {
    OpModel m;
    const char* report;
  } cases[] = {
      {{"slice", {int8_x}, {AttrSpec::Str("slice_type", "version3")}},
       "_slice_type == \"version1\" || _slice_type == \"version2\""},
      {{"shift", {int8_x}, {AttrSpec::Str("type", "up")}},
       "_type == \"left\" || _type == \"right\""},
      {{"repeat", {int8_x}}, "_repeats.size() == 1"},
      {{"pool1d", {int8_x}}, "_pool_size > 0"},
      {{"dropout", {int8_x}, {AttrSpec::Float("dropout_rate", -1)}}, "_dropout_rate >= 0"},
      {{"layer_norm", {int8_x, floats("s", 2), floats("b", 2)}, {AttrSpec::Float("epsilon", 0)}},
       "_epsilon > 0 && _epsilon < 1"},
      {{"attention", {int8_x, OpInput::Fed("y")}, {AttrSpec::Str("version", "v4")}},
       "_version == \"v1\" || _version == \"v2\" || _version == \"v3\""},
      {{"attention_pooling", {int8_x, weight("w1", 2, 2), weight("w2", 2, 2)}}, "_a_dim > 0"},
      {{"multihead_self_attention", {int8_x}}, "_num_heads > 0"},
      {{"full", {int8_x, weight("w", 2, 3), floats("b", 2)}}, "b->size() == w->size(1)"},
      {{"matmul", {int8_x, weight("w", 2, 3), floats("b", 2)}}, "b->size() == w->size(1)"},
      // The bias check also comes before the weight's rank is looked at.
      {{"full",
        {OpInput::Fed("x"), OpInput::Const("w", {2, 3, 1}, std::vector<float>(6, 0.5f)),
         floats("b", 2)}},
       "b->size() == w->size(1)"},
      {{"conv1d", {int8_x, weight("w", 2, 3)}}, "_kernel > 0"},
      {{"conv1d_stream", {int8_x, weight("w", 2, 3)}}, "_kernel > 1"},
      {{"conv1d_transpose_stream", {int8_x, weight("w", 2, 3)}}, "_kernel > 0"},
      {{"highway", {int8_x, weight("w_h", 2, 3), weight("w_t", 3, 3)}},
       "w_t->size(0) == w_h->size(0)"},
      {{"qrnn", {int8_x, weight("w", 2, 4), weight("u", 2, 4)}}, "w_width % 3 == 0"},
      {{"scaled_dot_product_attention", {int8_x, weight("w_q", 2, 3), weight("w_k", 3, 3)}},
       "_w_q->raw_height() == _w_k->raw_height()"},
      {{"multihead_attention_pooling",
        {int8_x, weight("w_a", 2, 1), weight("w", 3, 2), floats("b", 2)},
        {AttrSpec::Int("num_heads", 1)}},
       "_w_attention->raw_height() * _num_heads == _w->raw_height()"},
      {{"gru",
        {int8_x, weight("wx", 2, 6), weight("wh_rz", 2, 4), weight("wh_h", 2, 2), floats("b", 6)},
        {AttrSpec::Int("reversed", 2)}},
       "_reverse == 0 || _reverse == 1"},
      {{"gru_cudnn",
        {int8_x, weight("wx", 2, 6), floats("bx", 6), weight("wh", 2, 6), floats("bh", 6)},
        {AttrSpec::Int("reversed", 2)}},
       "_reverse == 0 || _reverse == 1"},
      {{"gru_tf",
        {int8_x, weight("wx", 2, 6), weight("wh", 2, 6), floats("b", 6)},
        {AttrSpec::Int("reversed", 2)}},
       "_reverse == 0 || _reverse == 1"},
      {{"lstm_tf", {int8_x, weight("w", 2, 8)}, {AttrSpec::Int("reversed", 2)}},
       "_reverse == 0 || _reverse == 1"},
      {{"lstm_tf_combine",
        {int8_x, weight("w", 4, 8), floats("b", 8)},
        {AttrSpec::Int("reversed", 2)}},
       "_reverse == 0 || _reverse == 1"},
      {{"lstmp",
        {int8_x, weight("wc_i", 1, 2), weight("wc_o", 1, 2), weight("wc_f", 1, 2),
         weight("wr", 2, 8), weight("wy", 2, 2)},
        {AttrSpec::Float("low_limit", 1), AttrSpec::Float("hi_limit", 0)}},
       "_cec_out_limit_high >= _cec_out_limit_low"},
      {{"switch_full",
        {int8_x, OpInput::Fed("id"), weight("w", 2, 3), floats("b", 2)},
        {AttrSpec::Int("class_num", 1)}},
       "_bias[i].size() == _w[i]->raw_width()"},
      {{"encoder_encoding",
        {OpInput::Fed("x"), OpInput::Const("w", {2, 3, 1}, std::vector<float>(6, 0.5f)),
         floats("b", 2), floats("s", 2), floats("bn", 2)}},
       "w->size(1) == b->size()"},
      {{"image_pad",
        {int8_x},
        {AttrSpec::Str("padding", "explicit"), AttrSpec::Int("alignment", 0),
         AttrSpec::Str("padding_mode", "reflect")}},
       "_padding_mode == \"zero\" || _padding_mode == \"replicate\""},
      {{"upsample", {int8_x, weight("w", 2, 2)}}, "_upsample > 0"},
      {{"pos_encoding", {int8_x}, {AttrSpec::Str("encoding_type", "learned")}},
       "_encoding_type == \"scorelib\" || _encoding_type == \"tf\" || _encoding_type == "
       "\"version1\""},
  };
  // The empty shape tells expect_refused that the load itself must fail, so no input is fed and no
  // run is tried.
  for (const auto& c : cases) seqinfer_test::expect_refused(c.m, {}, c.report);
}

}  // namespace
