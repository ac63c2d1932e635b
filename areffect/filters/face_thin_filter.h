#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "areffect/filters/face_model.h"
#include "areffect/render/filter/filter.h"

// Reshapes face 0 with built-in moves on the 225-point face model (face width
// and length, chin, jaw, eyes, eyebrows, nose, mouth), driven by 24
// intensities or one of eight presets, and blends the stylised face picture
// "res/texture/face.png" over the result. Input 1 is the camera image; the
// warped face is drawn in place into input 0's texture.
//
// Face 0 comes from the landmark store, its 496-point mesh mapped onto the
// model (face_model::take_face); a read of the model's own 225 points is
// taken as it is. No face, or a read of any other size, runs the no-face
// path: the image drawn through the undeformed default model, without the
// picture.
namespace ae {

class faceThinFilter : public Filter {
 public:
  static faceThinFilter* create();
  ~faceThinFilter() override;
  bool init();
  bool prepare_framebuffer() override;
  void prepare_textures() override;
  void prepare_vertices() override;
  void draw() override;

  // Face 0's source; the landmark store unless replaced.
  void set_face_reader(face_model::FaceReader reader) { _read_face = std::move(reader); }

  void setWawaTem(bool on);
  void setWanghongTem(bool on);
  void setNaturalTem(bool on);
  void setHahaTem1(bool on);
  void setHahaTem2(bool on);
  void setMenTem(bool on);
  void setWomanTem(bool on);
  void setChildTem(bool on);
  void clearParState();
  void clearTemState();

  void setWomanBlendCoeff(float v) { _woman_blend_coeff = v; }
  void setTriangleMode(bool on) { _triangle_mode = on; }
  void setResolution(float width, float height) { _resolution = {width, height}; }
  void passThroughFramebuffer(bool on) { _no_face = on; }

  void setIntensityFace(float v) { _face = v; }
  void setIntensityFaceWidth(float v) { _face_width = v; }
  void setIntensitywholeFace(float v) { _whole_face = v; }
  void setIntensityEqualThreeLen(float v) { _equal_three = v; }
  void setIntensityhairLine(float v) { _hair_line = v; }
  void setIntensitynoseEyeBrow(float v) { _nose_eyebrow = v; }
  void setIntensitynoseEndtoChin(float v) { _nose_end_chin = v; }
  void setIntensityChinLen(float v) { _chin_len = v; }
  void setIntensityChinWidth(float v) { _chin_width = v; }
  void setIntensityJawWidth(float v) { _jaw_width = v; }
  void setIntensityEye(float v) { _eye = v; }
  void setIntensityEyeRotate(float v) { _eye_rotate = v; }
  void setIntensityEyeMove(float v) { _eye_move = v; }
  void setIntensityEyeEndRotate(float v) { _eye_end_rotate = v; }
  void setIntensityEyeFrontRotate(float v) { _eye_front_rotate = v; }
  void setIntensityMouth(float v) { _mouth = v; }
  void setIntensityMouthEndRotate(float v) { _mouth_end_rotate = v; }
  void setIntensityMoonMouth(float v) { _moon_mouth = v; }
  void setIntensityNose(float v) { _nose = v; }
  void setIntensityNoseBody(float v) { _nose_body = v; }
  void setIntensityNoseEnd(float v) { _nose_end = v; }
  void setIntensityEyebrow(float v) { _eyebrow = v; }
  void setIntensityEyebrowShrink(float v) { _eyebrow_shrink = v; }
  void setIntensityEyeShrink(float v) { _eye_shrink = v; }

  // The moves, on the working model in place. Each reads its intensity;
  // the presets set that first.
  void smallFace();
  void smallFaceForWoman();
  void adjustFaceWidth();
  void adjustWholeFaceLen();
  void adjustEqualThreeLen();
  void adjustHairLine();
  void adjustNoseEyeBrowLen();
  void adjustNoseEndtoChin();
  void adjustChinLen();
  void adjustChinWidth();
  void adjustJawWidth();
  void bigEye();
  void rotateEye();
  void moveEye();
  void rotateEyeEnd();
  void rotateEyeFront();
  void moveEyeBrow();
  void bigMouth();
  void makeMoonMouth();
  void moveNose();
  void moveNoseEnd();
  void moveNoseBody();
  void shrinkNose(float ratio, float move);
  void moveMouth(float a);
  void moveEyeBrowY(float a);
  void shrinkEyeBrowheight();
  void shrinkEyeheight();
  void rotateMouthEnd();

  // Offered to callers; the frame path does not use them.
  void getNewPointPos();
  // Zero when the nose is 0 wide.
  float get_facewid_per() const;
  void bigMouthProToNoseEnd(float x);
  void moveEyeBrowEyeWidth();
  void moveNoseEndEyeWidth();
  // Types 1-4 turn the frame border with the picture; others change nothing.
  void updateOri(int type);
  void overlapBoundPointY();

  // The model as the last frame left it, before and after the moves.
  const face_model::Model& faceVertexArray() const { return _model; }
  const face_model::Model& undeformed() const { return _undeformed; }
  const face_model::Model& bgVertexArray() const { return _bg; }
  const std::vector<uint32_t>& faceinandoutTriangle() const { return _triangles; }
  bool no_face() const { return _no_face; }
  bool has_background() const { return _background != nullptr; }
  float woman_blend_coeff() const { return _woman_blend_coeff; }
  // The flags in the order wawa, wanghong, natural, men, woman, child,
  // haha1, haha2.
  std::array<bool, 8> templates() const;
  float intensity_face() const { return _face; }
  float intensity_eye() const { return _eye; }
  float intensity_mouth() const { return _mouth; }

  // Points the whole-face and length moves shift: the upper part (forehead,
  // eyebrows, eyes, then the upper nose: 77 points; the points outside the
  // eyebrows stay where they are), the middle line and the lower part (lower
  // nose, then mouth and lower contour).
  static const std::vector<int> upperPartIndx;
  static const std::array<int, 3> middlePartIndx;
  static const std::vector<int> bottomPartIndx;

 private:
  enum Template { kWawa, kWanghong, kNatural, kMen, kWoman, kChild, kHaha1, kHaha2 };

  faceThinFilter() = default;
  void makeVerticesAndTextureCoordinates();
  void smallWomanBgFace();
  void set_template(Template which, bool on);
  void apply_moves();
  void slim_preset();
  void eye_end_preset();
  void upload_vertices();
  // Upper entries [upper_from, upper_end) up the face axis by `amount`,
  // lower entries [0, bottom_end) down it; the nose points weighed.
  void move_lengths(float amount, int upper_from, int upper_end, int bottom_end);
  // Entries [first, first + count) of both eye rows about their centres.
  void rotate_eye_rows(int first, int count, float angle, const float* factors);
  void rotate_about(const int* points, int count, const float* center, float angle,
                    const float* factors);

  face_model::FaceReader _read_face = face_model::store_face_reader();
  face_model::Model _model = face_model::default_layout();
  face_model::Model _undeformed = face_model::default_layout();
  face_model::Model _bg = face_model::default_layout();
  std::vector<uint32_t> _triangles;
  std::vector<float> _read;
  std::array<float, 2> _resolution = {720, 1280};
  int _image_location = -1;
  int _bg_location = -1;
  int _blend_location = -1;
  int _dim_location = -1;
  int _draw_bg_location = -1;
  int _tex_coord_location = -1;
  int _bg_coord_location = -1;
  uint32_t _vertex_buffer = 0;
  uint32_t _index_buffer = 0;
  int _vertex_count = 0;
  int _index_count = 0;
  bool _buffer_fresh = true;
  bool _has_image = false;

  float _face = 0.5f, _face_width = 0.5f, _whole_face = 0.5f, _equal_three = 0.5f;
  float _hair_line = 0.5f, _nose_eyebrow = 0.5f, _nose_end_chin = 0.5f, _chin_len = 0.5f;
  float _chin_width = 0.5f, _jaw_width = 0.5f, _eye = 1.0f, _eye_rotate = 0.5f;
  float _eye_move = 0.5f, _eye_end_rotate = 0.5f, _eye_front_rotate = 0.5f, _mouth = 0.5f;
  float _mouth_end_rotate = 0.5f, _moon_mouth = 0.5f, _nose = 0.5f, _nose_body = 0.5f;
  float _nose_end = 0.5f, _eyebrow = 0.5f, _eyebrow_shrink = 0.5f, _eye_shrink = 0.5f;
  std::array<bool, 8> _templates = {};
  float _woman_blend_coeff = 0.36f;
  bool _triangle_mode = false;
  bool _no_face = true;
  TextureObject* _background = nullptr;
};

}  // namespace ae
