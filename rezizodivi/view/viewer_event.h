#pragma once
// What the view tells its session; every slot copies its arguments and returns at once.
#include <string>

class ViewerEvent {
 public:
  virtual void onSlideChanged(const std::string& pageName) = 0;
  virtual void onSlideState(const std::string& pageName, const std::string& state) = 0;
  virtual void onMasterCanvasCoordsChanged(int left, int top, int width, int height) = 0;
  virtual void onEditState(bool editing) = 0;
  virtual void onGraphReconized(const std::string& json) = 0;

 protected:
  ~ViewerEvent() = default;
};
