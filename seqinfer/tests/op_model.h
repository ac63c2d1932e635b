// One operator between fed inputs and constant weights, loaded from a model
// the writer builds, in one graph that keeps its states between runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "report_capture.h"
#include "vectors.h"

namespace seqinfer_test {

struct OpInput {
  std::string name;
  std::vector<int32_t> dims;
  // Constant data; a fed input has none.
  std::vector<uint8_t> bytes;
  uint8_t data_type = 1;
  int stored_type = -1;
  uint8_t quant_type = 0;
  // Neither a constant nor a graph input: an earlier layer's output, of the
  // declared shape, that no call sets.
  bool unset = false;
  bool fed() const { return bytes.empty() && !unset; }

  static OpInput Fed(std::string n) { return {std::move(n), {1}}; }
  static OpInput Unset(std::string n, std::vector<int32_t> d) {
    OpInput in{std::move(n), std::move(d)};
    in.unset = true;
    return in;
  }
  static OpInput Const(std::string n, std::vector<int32_t> d, const std::vector<float>& v) {
    return {std::move(n), std::move(d), float_bytes(v)};
  }
};

struct OpModel {
  std::string type;
  std::vector<OpInput> inputs;
  std::vector<AttrSpec> attrs;
  uint8_t activation = 0;
  int outputs = 1;
  std::vector<AttrSpec> model_attrs;
  uint8_t output_type = 1;
  // The kind of output i where given, else output_type.
  std::vector<uint8_t> output_types;
  // Output 0 over input `over` (-1: an output of its own): the input's tensor
  // itself, or a tensor of its own on the input's buffer, as an activation
  // plan may assign.
  int over = -1;
  bool same_tensor = false;
  // Graph inputs that the operator does not read (the features before the
  // layers that give it an unset input), first in the graph's list and fed
  // first.
  std::vector<OpInput> graph_inputs;

  std::vector<uint8_t> build() const {
    ModelWriter w;
    int32_t kept = 0;
    for (const auto& in : inputs)
      if (!in.fed() && !in.unset) {
        w.add_inline_buffer(in.bytes);
        ++kept;
      }
    std::vector<int32_t> ids, fed, outs, buffers;
    int32_t data_index = 0, empty_index = kept;
    for (const auto& in : inputs) {
      if (in.fed() || in.unset) {
        w.add_empty_buffer();
        buffers.push_back(empty_index);
        ids.push_back(w.add_tensor(in.name, in.dims, in.data_type, empty_index++));
        if (in.fed()) fed.push_back(ids.back());
      } else {
        buffers.push_back(data_index);
        ids.push_back(w.add_tensor(in.name, in.dims, in.data_type, data_index++, in.stored_type,
                                   in.quant_type));
      }
    }
    for (int i = 0; i < outputs; ++i) {
      const uint8_t type =
          static_cast<size_t>(i) < output_types.size() ? output_types[i] : output_type;
      if (i == 0 && over >= 0) {
        outs.push_back(same_tensor ? ids[over] : w.add_tensor("y0", {1}, type, buffers[over]));
        continue;
      }
      w.add_empty_buffer();
      outs.push_back(w.add_tensor("y" + std::to_string(i), {1}, type, empty_index++));
    }
    std::vector<int32_t> graph_fed;
    for (const auto& in : graph_inputs) {
      w.add_empty_buffer();
      graph_fed.push_back(w.add_tensor(in.name, in.dims, in.data_type, empty_index++));
    }
    graph_fed.insert(graph_fed.end(), fed.begin(), fed.end());
    w.add_operator("op", type, ids, outs, activation, attrs);
    for (const auto& a : model_attrs) w.add_model_attribute(a);
    w.set_inputs(graph_fed);
    w.set_outputs(outs);
    return w.build();
  }
};

struct Fed {
  std::vector<float> values;
  std::vector<int32_t> dims;
};

// A loaded one-operator graph; `graph` is null when the load or the graph's
// creation failed (the reports say why).
class OpGraph {
 public:
  explicit OpGraph(const OpModel& m) : model_(m) {
    Loaded l = load_both(m.build());
    EXPECT_EQ(l.memory_rc, 0);
    if (l.memory_rc) return;
    loaded_ = std::move(l.from_memory);
    graph = make_graph(*loaded_);
  }

  // Feeds the fed inputs in model order and runs once.
  bool run(const std::vector<Fed>& fed,
           zur_eredi::mobile::KestoStreamPos pos = zur_eredi::mobile::KestoStreamPos::NONE) {
    std::vector<const char*> names;
    std::vector<const void*> datas;
    std::vector<int32_t> types, ranks, dims;
    size_t k = 0;
    std::vector<OpInput> all = model_.graph_inputs;
    all.insert(all.end(), model_.inputs.begin(), model_.inputs.end());
    for (const auto& in : all) {
      if (!in.fed() || k >= fed.size()) continue;
      names.push_back(in.name.c_str());
      datas.push_back(fed[k].values.data());
      types.push_back(1);
      ranks.push_back(static_cast<int32_t>(fed[k].dims.size()));
      dims.insert(dims.end(), fed[k].dims.begin(), fed[k].dims.end());
      ++k;
    }
    if (!graph->set_input_data(static_cast<int32_t>(names.size()), names.data(), datas.data(),
                               types.data(), ranks.data(), dims.data()))
      return false;
    graph->_stream_pos = pos;
    return graph->run();
  }

  const zur_eredi::mobile::Tensor& output(int i = 0) const {
    return *graph->_tensors[model_.inputs.size() + i];
  }
  std::vector<float> y(int i = 0) const {
    return tensor_values(*graph, static_cast<int>(model_.inputs.size()) + i);
  }
  // Every float of the output's elements (two for a complex one).
  std::vector<float> floats(int i = 0) const {
    const auto& t = output(i);
    const float* p = t.data<const float>();
    return std::vector<float>(p, p + zur_eredi::mobile::tensor_bytes(t) / 4);
  }
  std::vector<int32_t> dims(int i = 0) const {
    const auto& s = output(i).shape();
    return std::vector<int32_t>(s._dims, s._dims + s._ndim);
  }
  const zur_eredi::mobile::Tensor& input(int i) const { return *graph->_tensors[i]; }
  std::vector<float> state(int i) const {
    const auto* t = graph->_operators[0]->_states[i];
    const float* p = t->data<const float>();
    return std::vector<float>(p, p + t->size());
  }

  std::unique_ptr<zur_eredi::mobile::Graph> graph;

 private:
  OpModel model_;
  ModelPtr loaded_;
};

// The case's constant input `i` ("in<i>") with two values to spare after
// its own, as a constant of that longer shape.
inline OpInput longer_const(const NamedCase& c, int i) {
  std::vector<float> v = c.f("in" + std::to_string(i));
  v.insert(v.end(), {100.0f, -100.0f});
  return OpInput::Const("w" + std::to_string(i), {static_cast<int32_t>(v.size())}, v);
}

// Input `bias` of `m`, a constant, fed instead with its declared shape: fed
// with values to spare after the ones the layer reads, the call gives the
// output of one fed with exactly those. `fed` holds the other fed inputs in
// model order.
inline void expect_longer_fed_bias_reads_its_first(
    OpModel m, size_t bias, std::vector<Fed> fed,
    zur_eredi::mobile::KestoStreamPos pos = zur_eredi::mobile::KestoStreamPos::NONE) {
  const std::vector<uint8_t> bytes = m.inputs[bias].bytes;
  std::vector<float> exact(bytes.size() / 4);
  std::memcpy(exact.data(), bytes.data(), 4 * exact.size());
  m.inputs[bias].bytes.clear();
  size_t at = 0;
  for (const auto& in : m.graph_inputs) at += in.fed() ? 1 : 0;
  for (size_t i = 0; i < bias; ++i) at += m.inputs[i].fed() ? 1 : 0;
  const auto run = [&](const std::vector<float>& b) {
    std::vector<Fed> all = fed;
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(at),
               Fed{b, {static_cast<int32_t>(b.size())}});
    ReportCapture log;
    OpGraph g(m);
    EXPECT_NE(g.graph, nullptr) << log.all();
    if (!g.graph) return std::vector<float>{};
    const bool ran = g.run(all, pos);
    EXPECT_TRUE(ran) << b.size() << " bias values: " << log.all();
    return ran ? g.y() : std::vector<float>{};
  };
  std::vector<float> longer = exact;
  longer.insert(longer.end(), {1000.0f, -1000.0f});
  const std::vector<float> want = run(exact);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(run(longer), want);
}

// Loads `m` and, with `x_dims` given, runs it once on x of that shape: the
// load or the run fails and reports "<report> was not true.".
inline void expect_refused(const OpModel& m, const std::vector<int32_t>& x_dims,
                           const std::string& report) {
  ReportCapture log;
  OpGraph g(m);
  if (x_dims.empty()) {
    EXPECT_EQ(g.graph, nullptr) << report;
  } else {
    ASSERT_NE(g.graph, nullptr) << report << log.all();
    int64_t n = 1;
    for (int32_t d : x_dims) n *= d;
    EXPECT_FALSE(g.run({{std::vector<float>(n, 0.5f), x_dims}})) << report;
  }
  EXPECT_TRUE(log.contains(report + " was not true.")) << report << ": " << log.all();
}

// Loads `m` and, with inputs given, runs it once on them: the load (no
// inputs) or the run fails and some report contains `report`.
inline void expect_fed_refused(const OpModel& m, const std::vector<Fed>& fed,
                               const std::string& report, bool exactly = false) {
  ReportCapture log;
  OpGraph g(m);
  if (fed.empty()) {
    EXPECT_EQ(g.graph, nullptr) << report;
  } else {
    ASSERT_NE(g.graph, nullptr) << report << log.all();
    EXPECT_FALSE(g.run(fed)) << report;
  }
  EXPECT_TRUE(exactly ? log.reported(report) : log.contains(report)) << report << ": " << log.all();
}

// Loads `m` and runs it once at `pos` without feeding anything (its inputs
// are constants or unset): the run fails and some report contains `report`.
inline void expect_unfed_run_refused(
    const OpModel& m, const std::string& report,
    zur_eredi::mobile::KestoStreamPos pos = zur_eredi::mobile::KestoStreamPos::NONE) {
  ReportCapture log;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr) << report << log.all();
  EXPECT_FALSE(g.run({}, pos)) << report;
  EXPECT_TRUE(log.contains(report)) << report << ": " << log.all();
}

// Runs an image operator's case on x of its four `dims` and a fifth of
// extent 1, which must give the case's output; then with the fifth of
// extent 0, which leaves no image, the run is refused.
inline void expect_fifth_dimension_read_past(OpGraph& g, const NamedCase& c,
                                             std::vector<int32_t> dims) {
  ASSERT_NE(g.graph, nullptr) << c.name;
  dims.push_back(1);
  ASSERT_TRUE(g.run({{c.f("x"), dims}})) << c.name;
  EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
  expect_all_near(g.y(), c.a.at("y"), c.name);
  ReportCapture log;
  g.graph->_tensors[0]->_shape = zur_eredi::mobile::Shape{dims[0], dims[1], dims[2], dims[3], 0};
  EXPECT_FALSE(g.graph->run()) << c.name;
  EXPECT_TRUE(log.contains("holds_image(x) was not true.")) << c.name << log.all();
}

// Loads `m`, which must be refused by a report located in `file` (the
// operator's own source, also for the checks it shares with others).
inline void expect_refused_in(const OpModel& m, const std::string& file) {
  ReportCapture log;
  OpGraph g(m);
  EXPECT_EQ(g.graph, nullptr) << file;
  EXPECT_TRUE(log.contains(" " + file + ":")) << file << ": " << log.all();
}

// An INT8 weight of [rows, cols] codes with one scale per row (`per_row`) or
// per column behind them, and the float weight those codes and scales mean.
struct Int8Table {
  OpInput bytes, floats;
};

inline Int8Table int8_table(const char* name, int32_t rows, int32_t cols, bool per_row) {
  std::vector<float> scale(per_row ? rows : cols), values;
  for (size_t k = 0; k < scale.size(); ++k) scale[k] = 0.01f * static_cast<float>(k + 1);
  OpInput bytes{name, {rows, cols}, {}};
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t j = 0; j < cols; ++j) {
      const int q = (r * 37 + j * 11) % 255 - 127;
      bytes.bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(q)));
      values.push_back(static_cast<float>(q) * scale[per_row ? r : j]);
    }
  // As a model file stores them: the scales right after the codes.
  const std::vector<uint8_t> s = float_bytes(scale);
  bytes.bytes.insert(bytes.bytes.end(), s.begin(), s.end());
  bytes.data_type = 3;
  bytes.stored_type = 3;  // writes the quantisation record
  bytes.quant_type = per_row ? 1 : 2;
  return {bytes, OpInput::Const(name, {rows, cols}, values)};
}

// `m` with the inputs at the given indices replaced by their INT8 codes
// (first) and by the floats those codes mean (second).
inline std::pair<OpModel, OpModel> int8_and_float_models(
    const OpModel& m, const std::vector<std::pair<size_t, Int8Table>>& tables) {
  std::pair<OpModel, OpModel> both{m, m};
  for (const auto& [index, table] : tables) {
    both.first.inputs[index] = table.bytes;
    both.second.inputs[index] = table.floats;
  }
  return both;
}

// As expect_fed_refused, where `message` must be a whole report's message.
inline void expect_fed_refused_exactly(const OpModel& m, const std::vector<Fed>& fed,
                                       const std::string& message) {
  expect_fed_refused(m, fed, message, true);
}

}  // namespace seqinfer_test
