// Pictures of keyed views: a main-window-sized view with children, rendered
// and encoded as the screenshot button (JPEG, ratios 1 and 3) and the saved
// annotation (PNG, ratio 2) ask for it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "app/shell/view_capture.h"

namespace {

// Times captureView on one Stage widget per benchmark run. Each benchmark passes a size, ratio and
// format to capture, which calls this function first because Qt needs a QApplication before a
// widget can exist. The widget and its ViewKey are built before the timed loop and reused by every
// pass. The statics here keep argc and argv alive as long as the application, which holds on to
// them.
QApplication& app() {
  static int argc = 1;
  static char name[] = "bench_view_capture";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

// A gradient stage with a grid of tiles, like a gallery of videos.
class Stage : public QWidget {
 public:
  explicit Stage(QSize size) {
    resize(size);
    for (int i = 0; i < 9; ++i) {
      auto* tile = new QWidget(this);
      // Column from i % 3, row from i / 3: at 1360 x 806 tile 4 sits at x 20 + 453, y 20 + 268 and
      // measures 413 x 228.
      tile->setGeometry(20 + (i % 3) * (width() / 3), 20 + (i / 3) * (height() / 3),
                        width() / 3 - 40, height() / 3 - 40);
      // A plain child widget does not paint its palette's Window colour unless this is on.
      tile->setAutoFillBackground(true);
      QPalette palette = tile->palette();
      // Hues run from 0 to 320, within the 0 to 359 that fromHsv accepts.
      palette.setColor(QPalette::Window, QColor::fromHsv(i * 40, 160, 200));
      tile->setPalette(palette);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, QColor(30, 34, 40));
    gradient.setColorAt(1, QColor(70, 90, 120));
    painter.fillRect(rect(), gradient);
  }
};

void capture(benchmark::State& state, QSize size, double ratio, ViewCaptureFormat format) {
  app();
  Stage stage(size);
  ViewKey key;
  key.attach(&stage);
  size_t bytes = 0;
  for (auto _ : state) {
    auto picture = captureView(key, ratio, format);
    if (!picture) state.SkipWithError("no picture");
    bytes = picture ? picture->size() : 0;
    benchmark::DoNotOptimize(picture);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_MainWindowJpegRatio1(benchmark::State& state) {
  capture(state, QSize(1360, 806), 1, ViewCaptureFormat::jpeg);
}
void BM_ShareViewJpegRatio3(benchmark::State& state) {
  capture(state, QSize(1360, 766), 3, ViewCaptureFormat::jpeg);
}
void BM_AnnotationPngRatio2(benchmark::State& state) {
  capture(state, QSize(1360, 766), 2, ViewCaptureFormat::png);
}

BENCHMARK(BM_MainWindowJpegRatio1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareViewJpegRatio3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnnotationPngRatio2)->Unit(benchmark::kMillisecond);

}  // namespace
