#pragma once
// The view that shows one native texture: its latest frame, sized, mirrored
// and scaled as the texture registry says, repainted for each update event of
// its own texture and each new frame.
#include <QWidget>
#include <memory>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"

class CommSdkTextureView : public QWidget {
 public:
  explicit CommSdkTextureView(CommSdkTextureWidget config, QWidget* parent = nullptr);
  ~CommSdkTextureView() override;
  int64_t textureId() const { return config_.textureId; }
  // Takes the configuration of another texture, following its stream instead.
  void setConfig(CommSdkTextureWidget config);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void subscribe();
  CommSdkTextureWidget config_;
  TextureStream::Subscription subscription_;
  std::shared_ptr<void> frameListener_;
};
