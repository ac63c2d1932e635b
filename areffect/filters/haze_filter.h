#pragma once

#include "areffect/render/filter/filter_group.h"

// Stages of the haze removal, outside the namespace as the pipeline names them.
class GrayFilter;
class MinPipeFilter;
class ErodeFilter;
class GuidedFinalFilter;
class GuidedFinalMergeFilter;

// Removes haze with a dark-channel estimate refined by a guided filter: the
// estimate, its erosion, the guided refinement and its blur run on quarter
// maps; only the merge runs at full size. Disabled (passing the frame
// through) while the haze amount is 0 or less.
namespace ae {

class GaussianBlurFilter;

class HazeFilter : public FilterGroup {
 public:
  static HazeFilter* create();
  ~HazeFilter() override;
  bool init() override;

  // The haze amount; enables the group exactly while it is above 0.
  void set_atom_adjustment(float v);
  void set_blend_adjustment(float v);

  GuidedFinalMergeFilter* merge() const { return _merge; }
  ErodeFilter* erode() const { return _erode; }

 private:
  GrayFilter* _gray = nullptr;
  MinPipeFilter* _dark = nullptr;
  ErodeFilter* _erode = nullptr;
  GuidedFinalFilter* _guided = nullptr;
  GaussianBlurFilter* _blur = nullptr;
  GuidedFinalMergeFilter* _merge = nullptr;
};

}  // namespace ae

class GrayFilter : public ae::Filter {
 public:
  static GrayFilter* create();
  ~GrayFilter() override = default;
  static const std::string k_fragment_shader;
};

class MinPipeFilter : public ae::Filter {
 public:
  static MinPipeFilter* create();
  ~MinPipeFilter() override = default;
  static const std::string k_fragment_shader;
};

class ErodeFilter : public ae::Filter {
 public:
  static ErodeFilter* create();
  ~ErodeFilter() override = default;
  bool init();
  void draw() override;
  // The atmospheric light the erosion divides by; full brightness unless set.
  void set_atom(float v) { _atom = v; }
  float atom() const { return _atom; }
  static const std::string k_fragment_shader;

 private:
  float _atom = 1.0f;
  int _winsize_location = -1;
  int _atom_location = -1;
};

class GuidedFinalFilter : public ae::Filter {
 public:
  static GuidedFinalFilter* create();
  ~GuidedFinalFilter() override = default;
  bool init();
  void draw() override;
  static const std::string k_fragment_shader;

 private:
  int _window_radius = 5;
  int _winsize_location = -1;
};

class GuidedFinalMergeFilter : public ae::Filter {
 public:
  static GuidedFinalMergeFilter* create();
  ~GuidedFinalMergeFilter() override = default;
  bool init();
  void draw() override;
  void set_haze_amount(float v) { _haze_amount = v; }
  void set_blend_value(float v) { _blend_value = v; }
  float haze_amount() const { return _haze_amount; }
  float blend_value() const { return _blend_value; }
  static const std::string k_fragment_shader;

 private:
  float _haze_amount = 0.0f;
  float _blend_value = 0.0f;
  int _atom_location = -1;
  int _atom2_location = -1;
};
