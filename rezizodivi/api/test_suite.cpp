#include "rezizodivi/api/test_suite.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/rtcbase/platform_thread_types.h"
#include "rezizodivi/api/builders.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/test_suite_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::random_device seed("/dev/urandom");
std::minstd_rand en([] {
  const auto s = seed() % 2147483647u;
  return s == 0 ? 1u : s;
}());
std::thread threadWorker;
std::atomic<bool> working{false};

// A closed range that is never empty: the upper end is at least the lower one.
std::uniform_int_distribution<int> range(int low, int high) { return std::uniform_int_distribution<int>(low, std::max(low, high)); }

std::string colour() {
  static auto channel = range(0, 255);
  char text[8];
  const int r = channel(en), g = channel(en), b = channel(en);
  snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  return text;
}

void pause(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

void clearAll(rodezi::RezizOdivi* rezizodivi) { rezizodivi->command(rodezi::CommandBuilder().ClearAll()); }

// The session of the instance run; it ignores what the session tells it.
class Graffiti : public rodezi::RezizOdiviCallback {
 public:
  ~Graffiti() { destroy(); }
  void on_content_loaded() override {}
  void on_transport_state(const std::string&) override {}
  void on_page_selected(int) override {}
  void on_page_state(int, const std::string&) override {}
  void on_master_canvas_coords_changed(int, int, int, int) override {}
  void on_edit_state(bool) override {}

  // False, after its warning, when the configuration is refused or no session comes up.
  bool initialize(std::string config, void* window) {
    std::string text;
    try {
      text = rodezi::ConfigBuilder().config(config.c_str(), "小楼一夜听春雨", false);
    } catch (const std::invalid_argument& e) {
      logger::logW("test suite instance: configuration refused: %s", e.what());
      return false;
    }
    rezizodivi = rodezi::create_rezizodivi(text, this);
    if (!rezizodivi) {
      logger::logW("test suite instance: no session was created.");
      return false;
    }
    delegator = rezizodivi->attach_window(window, nullptr);
    return true;
  }
  void destroy() {
    delegator = nullptr;
    if (rezizodivi) rodezi::destroy_rezizodivi(&rezizodivi);
  }

  rodezi::RezizOdivi* rezizodivi = nullptr;
  rodezi::WindowEventDelegator* delegator = nullptr;
};

}  // namespace

void generateSession1(std::vector<TestSession>& sessions, int width, int height) {
  sessions.clear();
  width = std::max(width, 0);
  height = std::max(height, 0);
  static auto count = range(10, 1000);
  const int n = count(en);
  const int f1 = rand() % 2 + 1, f2 = rand() % 3 + 2, f3 = rand() % 7 + 3;
  // Ranges are drawn from the first call's size, as the run keeps them.
  static auto startX = range(0, std::max(0, width - n));
  static auto offsetY = range(0, height / 2);
  const int x0 = startX(en);
  const int oy = offsetY(en);

  std::vector<double> ys(static_cast<size_t>(n));
  double smallest = INFINITY, largest = -INFINITY;
  for (int j = 0; j < n; ++j) {
    const double t = double(x0 + j) * (6.2831854820251465 / n);
    ys[size_t(j)] = std::cos(f1 * t) / 3 + std::sin(f2 * t) / 5 + std::sin(f3 * t) / 10;
    smallest = std::min(smallest, ys[size_t(j)]);
    largest = std::max(largest, ys[size_t(j)]);
  }
  static auto scale = range(100, 2 * height);
  const double s = scale(en);
  const double spread = largest > smallest ? largest - smallest : 1;

  static auto lineWidth = range(3, 16);
  rodezi::gGraphAttrs.lineWidth = float(lineWidth(en));
  rodezi::gGraphAttrs.stroke = colour();

  TestSession session;
  session.text = rodezi::GraphBuilder().Graph("freehand").Stroke().Build();
  for (int j = 0; j < n; ++j)
    session.points.push_back({x0 + j, int32_t((ys[size_t(j)] - smallest) * 0.5 * (s / spread) + oy)});
  static auto elapse = range(100, 1000);
  session.elapse = elapse(en);
  session.interval = session.elapse / n;
  sessions.push_back(std::move(session));
}

void consumeSession(rodezi::RezizOdivi* rezizodivi, rodezi::WindowEventDelegator* delegator, TestSession& session) {
  rezizodivi->drawing(session.text);
  if (session.points.empty()) return;
  auto last = Clock::now();
  const auto& first = session.points.front();
  delegator->onMouseButton({first.x, first.y, 1, 1, 1}, rodezi::kNone);
  std::this_thread::sleep_until(last + milliseconds(session.interval));
  if (session.points.size() < 2) return;
  for (size_t i = 1; i < session.points.size(); ++i) {
    const auto& p = session.points[i];
    last = Clock::now();
    if (i + 1 == session.points.size())
      delegator->onMouseButton({p.x, p.y, 1, 0, 1}, rodezi::kNone);
    else
      delegator->onMouseMotion({p.x, p.y}, rodezi::kNone);
    std::this_thread::sleep_until(last + milliseconds(session.interval));
  }
}

RezizodiviTestSuite::RezizodiviTestSuite(int magnitude, int reserved1, int reserved2, int width, int height,
                                         rodezi::RezizOdivi* rezizodivi, rodezi::WindowEventDelegator* delegator)
    : magnitude(magnitude),
      reserved1(reserved1),
      reserved2(reserved2),
      width(width),
      height(height),
      rezizodivi(rezizodivi),
      delegator(delegator) {}

// A run left going would outlive what it drives.
RezizodiviTestSuite::~RezizodiviTestSuite() {
  if (threadWorker.joinable()) stop();
}

namespace {

// Stops a run still held, then starts the body; false when the magnitude would divide by zero.
template <typename Body>
void startRun(RezizodiviTestSuite* suite, const char* name, Body body) {
  logger::logW("start test suite %s. magnitude:%d", name, suite->magnitude);
  if (suite->magnitude < 1) {
    logger::logW("test suite %s refused: the magnitude must be at least 1.", name);
    return;
  }
  if (threadWorker.joinable()) suite->stop();
  working = true;
  threadWorker = std::thread(std::move(body));
}

}  // namespace

void RezizodiviTestSuite::startSuite1() {
  startRun(this, "1", [this] { testSuite1(); });
}
void RezizodiviTestSuite::startSuite2() {
  startRun(this, "2", [this] { testSuite2(); });
}
void RezizodiviTestSuite::startSuite3() {
  startRun(this, "3", [this] { testSuite3(); });
}
void RezizodiviTestSuite::startSuiteSlide() {
  startRun(this, "slide", [this] { testSuiteSlide(); });
}
void RezizodiviTestSuite::startSuiteInstance(std::string config, void* window) {
  startRun(this, "instance", [this, config = std::move(config), window] { testSuiteInstance(config, window); });
}

void RezizodiviTestSuite::stop() {
  logger::logW("stop test suite.");
  working = false;
  if (threadWorker.joinable()) threadWorker.join();
  threadWorker = std::thread();
}

void RezizodiviTestSuite::testSuite1() {
  rtc::SetCurrentThreadName("wb-test1");
  clearAll(rezizodivi);
  std::vector<TestSession> sessions;
  for (int64_t r = 1;; ++r) {
    generateSession1(sessions, width, height);
    if (!working) return;
    consumeSession(rezizodivi, delegator, sessions.front());
    pause(1);
    if (r % magnitude == 0) clearAll(rezizodivi);
  }
}

void RezizodiviTestSuite::testSuite2() {
  rtc::SetCurrentThreadName("wb-test2");
  clearAll(rezizodivi);
  for (;;) {
    const int count = magnitude, w = width, h = height;
    const int W2 = w / 2, H2 = h / 2;
    struct Seed {
      double d, e;
    };
    std::vector<Seed> seeds;
    for (int i = 0; i < count; ++i) {
      const double d = rand() / 2147483647.0 * 1000;
      const double e = rand() / 2147483647.0 * 0.005 + 0.002;
      seeds.push_back({d, e});
    }
    std::vector<TestSession> gestures;
    for (const auto& s : seeds) {
      const double t = s.d + s.e;
      TestSession g;
      for (int k = 0; k < 4; ++k) {
        const int m1 = 3 + 2 * k, m2 = 5 + 2 * k;
        const double a = std::sin(t * m1 * 373 * 0.0001);
        const double b = std::sin(t * m2 * 927 * 0.0002);
        const double c = std::sin(t * m2 * 573 * 0.0001);
        g.points.push_back({int32_t(c * ((c * a + a * a * b + b) * w) + W2), int32_t((a * b * b + c - a * b * c) * H2 + H2)});
      }
      rodezi::gGraphAttrs.lineWidth = 1.5f;
      rodezi::gGraphAttrs.stroke = colour();
      g.text = rodezi::GraphBuilder().Graph("freehand").Stroke().Build();
      gestures.push_back(std::move(g));
    }
    for (auto& g : gestures) {
      if (!working) return;
      consumeSession(rezizodivi, delegator, g);
      pause(66);
    }
    clearAll(rezizodivi);
  }
}

void RezizodiviTestSuite::testSuite3() {
  rtc::SetCurrentThreadName("wb-test3");
  clearAll(rezizodivi);
  static const char* const kShapes[] = {"line", "arrow", "rectangle", "square", "circle", "ellipse", "star", "polygon"};
  for (int64_t h = 1;; ++h) {
    static auto segments = range(1, 100);
    static auto xs = range(0, width);
    static auto ys = range(0, height);
    static auto elapse = range(100, 1000);
    static auto shape = range(0, 7);
    static auto sides = range(3, 10);
    static auto paint = range(0, 7);
    const int g = segments(en);
    const int x1 = xs(en), x2 = xs(en), y1 = ys(en), y2 = ys(en);
    TestSession gesture;
    gesture.elapse = elapse(en);
    gesture.interval = gesture.elapse / g;
    const int index = shape(en);
    rodezi::GraphBuilder builder;
    builder.Graph(kShapes[index]);
    if (index >= 6) builder.SetPolygonSideCount(sides(en));
    if (paint(en) % 2 == 1) {
      rodezi::gGraphAttrs.fill = colour();
      builder.Fill();
    } else {
      rodezi::gGraphAttrs.lineWidth = 1.5f;
      rodezi::gGraphAttrs.stroke = colour();
      builder.Stroke();
    }
    gesture.text = builder.Build();
    const int dx = (x2 - x1) / g, dy = (y2 - y1) / g;
    gesture.points.push_back({x1, y1});
    for (int i = 1; i <= g; ++i) gesture.points.push_back({x1 + i * dx, y1 + i * dy});
    if (!working) return;
    consumeSession(rezizodivi, delegator, gesture);
    pause(1);
    if (h % magnitude == 0) clearAll(rezizodivi);
  }
}

void RezizodiviTestSuite::testSuiteSlide() {
  rtc::SetCurrentThreadName("wb-test-slide");
  rezizodivi->set_current_page(2);
  std::vector<TestSession> sessions;
  for (int64_t r = 1;; ++r) {
    generateSession1(sessions, width, height);
    if (!working) return;
    consumeSession(rezizodivi, delegator, sessions.front());
    pause(1);
    if (r % magnitude == 0) {
      rezizodivi->delete_page(2);
      rezizodivi->set_current_page(2);
    }
  }
}

void RezizodiviTestSuite::testSuiteInstance(std::string config, void* window) {
  rtc::SetCurrentThreadName("wb-test-instance");
  Graffiti graffiti;
  if (!graffiti.initialize(config, window)) return;
  std::vector<TestSession> sessions;
  for (int64_t r = 1;; ++r) {
    generateSession1(sessions, width, height);
    if (!working) return;  // the Graffiti destroys its session
    // A session without a window has nothing to draw into.
    if (graffiti.delegator) consumeSession(graffiti.rezizodivi, graffiti.delegator, sessions.front());
    pause(1);
    if (r % magnitude == 0) {
      graffiti.destroy();
      if (!graffiti.initialize(config, window)) return;
    }
  }
}
