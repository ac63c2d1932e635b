// What every source of the function interface shares: handle views, the
// report-and-fail step, and the guard that keeps exceptions (memory running
// out in a container, above all) inside the interface.
#pragma once

#include <exception>
#include <string>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"

// Every report of the function interface names the interface's one source,
// whichever file of it makes the report: callers' logs match on that name.
#undef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE "kesto-score-new/kesto/mobile/kesto_score"

namespace zur_eredi::api {

inline mobile::Graph* as_graph(void* handle) { return static_cast<mobile::Graph*>(handle); }
inline mobile::Model* as_model(void* model) { return static_cast<mobile::Model*>(model); }

template <typename F>
KestoStatus guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    KESTO_REPORT("unexpected failure: %s", e.what());
  } catch (...) {
    KESTO_REPORT("unexpected failure");
  }
  return KESTO_FAILURE;
}

// The graph tensor behind the model's tensor id.
inline const mobile::TensorConfig& declared(const mobile::Graph& g, int32_t id) {
  return *g._model->tensors[id];
}

// The name of the model's input i.
inline const std::string& input_name(const mobile::Graph& g, size_t i) {
  return g._model->tensors[g._model->inputs[i]]->name;
}

// Feeds frames x width floats to a model of one input, or of two whose
// second is the direction of arrival. False after a report; *run_failed
// tells that the arguments passed and the run itself failed (unreported).
bool feed_frames(void* handle, mobile::Graph& g, int32_t pos, const float* feat, int32_t frames,
                 int32_t width, bool* run_failed);

}  // namespace zur_eredi::api

// Reports the message and gives 1 from the enclosing interface function.
#define KESTO_FAIL(...)                \
  do {                                 \
    KESTO_REPORT(__VA_ARGS__);         \
    return ::zur_eredi::KESTO_FAILURE; \
  } while (0)
