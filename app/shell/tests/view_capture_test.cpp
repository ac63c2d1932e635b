// Pictures of keyed views: a real offscreen widget with children, captured
// at a pixel ratio as PNG and JPEG, and the cases that give no picture.
#include "app/shell/view_capture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <limits>

namespace {

// A QApplication must exist before the first widget is made. It keeps references to argc and argv,
// so those are static too, and the instance is never deleted, which avoids tearing it down during
// static destruction.
QApplication& app() {
  static int argc = 1;
  static char name[] = "view_capture_test";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

// A view painted in two halves, red left and blue right, with a green
// child square in its top-left corner.
class Stage : public QWidget {
 public:
  Stage() {
    resize(80, 40);
    child_ = new QWidget(this);
    child_->setGeometry(0, 0, 10, 10);
    // A child widget does not paint its palette's Window colour unless this is on; without it the
    // parent's red would show through the square.
    child_->setAutoFillBackground(true);
    QPalette palette = child_->palette();
    palette.setColor(QPalette::Window, Qt::green);
    child_->setPalette(palette);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width() / 2, height()), Qt::red);
    // Blue takes the width that is left instead of another half, so an odd width leaves no
    // unpainted column.
    painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::blue);
  }

 private:
  // Owned by the Stage as its Qt parent, so it is not deleted here.
  QWidget* child_;
};

// Naming the format makes the load fail if the bytes are of another kind. The conversion to RGB32
// drops alpha, so later checks compare colour alone.
QImage decode(const QByteArray& bytes, const char* format) {
  QImage image;
  EXPECT_TRUE(image.loadFromData(bytes, format));
  return image.convertToFormat(QImage::Format_RGB32);
}

// The tolerance applies to each channel separately: 0 demands the exact colour, and larger values
// leave room for JPEG's losses.
bool near(QRgb pixel, QColor expected, int tolerance) {
  return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
         std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
         std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// Set VELACORD_CAPTURE_DUMP to a folder to look at the pictures.
void dump(const QByteArray& bytes, const QString& name) {
  const QString folder = qEnvironmentVariable("VELACORD_CAPTURE_DUMP");
  if (folder.isEmpty()) return;
  QFile file(QDir(folder).filePath(name));
  // A failed assertion returns from dump only; the calling test is marked as failed but carries
  // on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(ViewCaptureTest, KeyedViewIsRenderedWithItsChildrenAtTheRatio) {
  app();
  Stage stage;
  ViewKey key;
  key.attach(&stage);
  // Copies of a key refer to the same view, and the captures below go through the copy.
  const ViewKey copy = key;
  ASSERT_EQ(copy.currentWidget(), &stage);

  struct Case {
    double ratio;
    ViewCaptureFormat format;
    const char* name;
    int tolerance;
  };
  for (const Case& c :
       {Case{2, ViewCaptureFormat::png, "PNG", 0}, Case{3, ViewCaptureFormat::jpeg, "JPEG", 40},
        Case{1, ViewCaptureFormat::png, "PNG", 0}}) {
    SCOPED_TRACE(testing::Message() << c.name << " at " << c.ratio);
    const auto bytes = captureView(copy, c.ratio, c.format);
    ASSERT_TRUE(bytes.has_value());
    dump(*bytes, QStringLiteral("stage_%1.%2").arg(c.ratio).arg(QString(c.name).toLower()));
    const QImage image = decode(*bytes, c.name);
    // The picture is the view's size times the ratio: 80 by 40 at ratio 3 gives 240 by 120.
    ASSERT_EQ(image.size(), QSize(80 * c.ratio, 40 * c.ratio));
    // Sample points are given in view units and scaled, so (20, 30) is read at (40, 60) for ratio
    // 2. They lie well inside each area, away from edges that JPEG blurs.
    const int r = int(c.ratio);
    EXPECT_TRUE(near(image.pixel(4 * r, 4 * r), Qt::green, c.tolerance));
    EXPECT_TRUE(near(image.pixel(20 * r, 30 * r), Qt::red, c.tolerance));
    EXPECT_TRUE(near(image.pixel(60 * r, 20 * r), Qt::blue, c.tolerance));
    // The child ends at 10 points, whatever the ratio.
    EXPECT_TRUE(near(image.pixel(12 * r, 4 * r), Qt::red, c.tolerance));
  }
}

TEST(ViewCaptureTest, TransparentPartsOfAJpegAreWhite) {
  app();
  QWidget bare;
  // Without a system background nothing fills the widget, so its pixels stay transparent. JPEG has
  // no alpha channel, so they have to be put on some colour.
  bare.setAttribute(Qt::WA_NoSystemBackground);
  bare.resize(20, 20);
  const auto bytes = captureWidget(&bare, 1, ViewCaptureFormat::jpeg);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(near(decode(*bytes, "JPEG").pixel(10, 10), Qt::white, 8));
}

TEST(ViewCaptureTest, NoPictureWithoutAViewAreaOrSaneRatio) {
  app();
  ViewKey unattached;
  EXPECT_FALSE(captureView(unattached, 2, ViewCaptureFormat::png));

  ViewKey gone;
  {
    // The inner scope destroys the Stage while the key lives on. The capture inside shows that the
    // key worked before, so the later refusal comes from the lost widget.
    Stage stage;
    gone.attach(&stage);
    EXPECT_TRUE(captureView(gone, 1, ViewCaptureFormat::png));
  }
  EXPECT_EQ(gone.currentWidget(), nullptr);
  EXPECT_FALSE(captureView(gone, 2, ViewCaptureFormat::png));

  QWidget empty;
  // One zero side is enough to leave no area, even with a height of 30.
  empty.resize(0, 30);
  EXPECT_FALSE(captureWidget(&empty, 1, ViewCaptureFormat::png));

  Stage stage;
  // NaN needs its own case because every ordered comparison with it is false, so a test such as
  // "ratio <= 0" would let it through. At 1e6 the picture would be 80 million pixels wide.
  for (double ratio : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), 1e6}) {
    EXPECT_FALSE(captureWidget(&stage, ratio, ViewCaptureFormat::jpeg)) << ratio;
  }
}

TEST(ViewCaptureTest, AKeyFollowsTheLastWidgetThatTookIt) {
  app();
  Stage first;
  QWidget second;
  second.resize(5, 7);
  ViewKey key;
  key.attach(&first);
  key.attach(&second);
  EXPECT_EQ(key.currentWidget(), &second);
  EXPECT_FALSE(key == ViewKey());
  const auto bytes = captureView(key, 2, ViewCaptureFormat::png);
  ASSERT_TRUE(bytes.has_value());
  // 5 by 7 at ratio 2 gives 10 by 14; the first widget would have given 160 by 80.
  EXPECT_EQ(decode(*bytes, "PNG").size(), QSize(10, 14));
}

}  // namespace
