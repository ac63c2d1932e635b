// The host's own layers over a window: one view above the page that paints
// each layer's texture where the host placed it, holds a view of each name
// the host gives the layer while its picture is in, and ends the wait of the
// view the layer is drawn for once it is.
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/standard_codec.h"
#include "platform/engine/native_layer.h"
#include "platform/engine/texture_frames.h"
#include "platform/engine/window_input.h"

namespace engine {
namespace {

class NativeLayersView : public QWidget {
 public:
  explicit NativeLayersView(QWidget& root) : QWidget(&root) {
    setObjectName(QStringLiteral("NativeLayers"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(root.rect());
    root.installEventFilter(this);
    frames_ = TextureFrames::instance().listen([this](int64_t texture) {
      for (const auto& [id, layer] : layers_)
        if (layer.textureId == texture) {
          placeNames();
          endWaits();
          return update();
        }
    });
    show();
  }

  void take(const NativeLayerMessage& message) {
    // The names said what the layer's last picture showed; the new ones say
    // what this one shows.
    for (QWidget* view : std::exchange(names_[message.layer.id], {})) delete view;
    names_.erase(message.layer.id);
    if (message.remove) {
      layers_.erase(message.layer.id);
      painted_.erase(message.layer.id);
    } else {
      layers_[message.layer.id] = message.layer;
      for (const std::string& name : message.layer.names) {
        auto* view = new QWidget(this);
        view->setObjectName(QString::fromStdString(name));
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        names_[message.layer.id].push_back(view);
      }
    }
    placeNames();
    endWaits();
    raise();
    update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget()) {
      if (event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeNames();
      }
      // Views the page adds later would cover the layers; they stay on top.
      if (event->type() == QEvent::ChildAdded) {
        QPointer<QWidget> self(this);
        QTimer::singleShot(0, this, [self] {
          if (self) self->raise();
        });
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& [id, layer] : layers_) {
      const QImage frame = TextureFrames::instance().frame(layer.textureId);
      if (frame.isNull()) continue;
      const LayerRect at = placeNativeLayer(layer, width(), height());
      painter.drawImage(QRectF(at.left, at.top, at.width, at.height), frame);
    }
  }

 private:
  // Each name's view covers its layer, shown once the layer's texture has a
  // frame to paint.
  void placeNames() {
    for (const auto& [id, views] : names_) {
      const auto layer = layers_.find(id);
      if (layer == layers_.end()) continue;
      const LayerRect at = placeNativeLayer(layer->second, width(), height());
      const bool painted = !TextureFrames::instance().frame(layer->second.textureId).isNull();
      for (QWidget* view : views) {
        view->setGeometry(QRectF(at.left, at.top, at.width, at.height).toRect());
        view->setVisible(painted);
      }
    }
  }

  // The views a layer is drawn for wait for its first picture; once it is
  // in, they no longer do.
  void endWaits() {
    for (const auto& [id, layer] : layers_) {
      if (painted_.count(id) || TextureFrames::instance().frame(layer.textureId).isNull()) continue;
      painted_.insert(id);
      for (QWidget* view : parentWidget()->findChildren<QWidget*>()) {
        const QVariant layerId = view->property(kNativeLayerIdProperty);
        if (layerId.isValid() && layerId.toLongLong() == id)
          view->setProperty(kLayoutPendingProperty, false);
      }
    }
  }

  std::map<int64_t, NativeLayer> layers_;
  // The layers whose first picture is in.
  std::set<int64_t> painted_;
  std::map<int64_t, std::vector<QWidget*>> names_;
  std::shared_ptr<TextureFrames::Listener> frames_;
};

}  // namespace

void showNativeLayers(channels::BinaryMessenger& messenger, QWidget& root) {
  TextureFrames::instance().serve(messenger);
  QPointer<NativeLayersView> view(new NativeLayersView(root));
  messenger.setMessageHandler(
      kNativeLayerChannel, [view](const uint8_t* data, size_t size, channels::BinaryReply reply) {
        std::optional<NativeLayerMessage> message;
        try {
          message = decodeNativeLayer(channels::StandardMessageCodec().decode(data, size));
        } catch (const std::exception&) {
          // A placement that does not read, for whatever reason, is dropped; the host sends the
          // next.
        }
        if (message && view) view->take(*message);
        if (reply) reply(nullptr, 0);
      });
}

}  // namespace engine
