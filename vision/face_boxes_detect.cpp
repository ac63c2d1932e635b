/*
 * Finds faces by running a network over a scaled frame and mapping its boxes back to frame pixels.
 * run picks the scale, resizes, and has frames above max_crop_area cut into overlapping views,
 * each with its own offset and scale. _predict runs the network on one view and suppresses
 * overlaps within it. The boxes of all views are then moved into frame coordinates and suppressed
 * once more together. The images, offsets and scales lists are parallel and must change in step.
 */
#include "vision/face_boxes_detect.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "vision/face_util.h"
#include "vision/nn_predictor.h"

namespace qzface {

namespace {

// A rectangle spanned by two corners, as OpenCV builds one from two points.
cv::Rect spanned(int x1, int y1, int x2, int y2) {
  // OpenCV takes the smaller coordinates as the origin, so corners in either order give a
  // non-negative size.
  return cv::Rect(cv::Point(x1, y1), cv::Point(x2, y2));
}

// Widened to 64 bits first: 50000 x 50000 is 2.5 billion, more than an int holds.
int64_t area_of(const cv::Rect& r) { return static_cast<int64_t>(r.width) * r.height; }

}  // namespace

// A scale of zero or below is accepted and makes run derive one from the frame size.
int FaceBoxesDetect::init(float s) {
  scale = s;
  return 0;
}

// Splits across the longer side, a square across its height. With a limit of 1800000 and an
// overlap of 24, 2000 x 1000 becomes x 0 to 1024 and x 976 to 2000, two pieces of 1024 x 1000.
void FaceBoxesDetect::_get_crop_rois(int64_t max_area, int overlap, std::vector<cv::Rect>& rects) {
  bool again = true;
  while (again) {
    again = false;
    // Going backwards, the insert at i + 1 shifts only rectangles this pass has already handled.
    for (size_t i = rects.size(); i-- > 0;) {
      const cv::Rect r = rects[i];
      if (area_of(r) <= max_area) continue;
      cv::Rect first, second;
      if (r.width > r.height) {
        first = spanned(r.x, r.y, r.x + r.width / 2 + overlap, r.y + r.height);
        second = spanned(r.x + r.width / 2 - overlap, r.y, r.x + r.width, r.y + r.height);
      } else {
        first = spanned(r.x, r.y, r.x + r.width, r.y + r.height / 2 + overlap);
        second = spanned(r.x, r.y + r.height / 2 - overlap, r.x + r.width, r.y + r.height);
      }
      // Halves that no longer shrink would split forever.
      if (area_of(first) >= area_of(r) || area_of(second) >= area_of(r)) continue;
      rects[i] = first;
      rects.insert(rects.begin() + static_cast<std::ptrdiff_t>(i) + 1, second);
      // Only a fresh split asks for another pass. A rectangle skipped as unsplittable does not, so
      // the loop ends even if it stays above the limit.
      again = again || area_of(first) > max_area || area_of(second) > max_area;
    }
  }
}

void FaceBoxesDetect::_crop_large_imgs(std::vector<cv::Mat>& images,
                                       std::vector<cv::Point>& offsets,
                                       std::vector<float>& scales) const {
  // Backwards, so that swapping one entry for several leaves the indices still to visit unchanged.
  for (size_t i = images.size(); i-- > 0;) {
    // Holds a reference to the pixels, which the views share after the list entry is erased.
    const cv::Mat image = images[i];
    if (static_cast<int64_t>(image.rows) * image.cols <= max_crop_area) continue;
    std::vector<cv::Rect> rects = {cv::Rect(0, 0, image.cols, image.rows)};
    _get_crop_rois(max_crop_area, crop_overlap, rects);
    std::vector<cv::Mat> views;
    std::vector<cv::Point> places;
    for (const auto& r : rects) {
      // OpenCV throws for a region that leaves the image, so each rectangle is clipped to it. The
      // views copy no pixels.
      views.push_back(image(r & cv::Rect(0, 0, image.cols, image.rows)));
      // Adding the parent's offset keeps positions relative to the whole scaled frame; it must be
      // read before the erase below.
      places.push_back(r.tl() + offsets[i]);
    }
    const float s = scales[i];
    images.erase(images.begin() + static_cast<std::ptrdiff_t>(i));
    offsets.erase(offsets.begin() + static_cast<std::ptrdiff_t>(i));
    scales.erase(scales.begin() + static_cast<std::ptrdiff_t>(i));
    images.insert(images.begin() + static_cast<std::ptrdiff_t>(i), views.begin(), views.end());
    offsets.insert(offsets.begin() + static_cast<std::ptrdiff_t>(i), places.begin(), places.end());
    scales.insert(scales.begin() + static_cast<std::ptrdiff_t>(i), views.size(), s);
  }
}

int FaceBoxesDetect::_predict(INNPredictor* predictor, const cv::Mat& image,
                              std::vector<DetectedBBox>& boxes) {
  boxes.clear();
  // A copy of no pixels keeps its rows and columns, which the boxes scale by.
  const cv::Mat continuous =
      image.empty() ? cv::Mat(image.rows, image.cols, image.type()) : image.clone();
  Shape shape;
  // Batch of one, then channels, rows and columns; the predictor and the input tensor must be
  // given the same shape.
  shape.add_dims(1, continuous.channels(), continuous.rows, continuous.cols);
  predictor->reshape_input(shape);
  Tensor<float> input;
  if (!input.reshape(shape)) return -1;
  FaceUtil::set_net_data<float>(input.data, continuous, true, mean, input_scale, input_shift);
  std::vector<Tensor<float>> outputs;
  if (predictor->predict(input, outputs) != 0 || outputs.empty()) return -1;
  const Tensor<float>& out = outputs.front();
  const auto& dims = out.shape.dims;
  // Six values are the least a row needs, since index 5 is read below.
  if (dims.empty() || out.count() < 6 || out.data == nullptr) return -1;
  const int64_t rows = dims[0];
  const int64_t row_len = dims.size() > 1 ? dims[1] : 0;
  // Row r is the six values from r x row_len; the last row's must be in the
  // tensor. A one-dimensional output has rows of length 0, all one row.
  if (rows <= 0 || row_len < 0 || (rows - 1) * row_len + 6 > out.count()) return -1;
  // Every row goes to class 0, so there must be at least one list whatever class_num says.
  std::vector<std::vector<DetectedBBox>> classes(std::max(class_num, 1));
  const float w = static_cast<float>(continuous.cols);
  const float h = static_cast<float>(continuous.rows);
  for (int64_t r = 0; r < rows; ++r) {
    const float* row = out.data + r * row_len;
    // Values 2 to 5 are fractions of the image size: 0.5 across a 640 pixel wide view becomes 320.
    // Value 0 is not read.
    classes[0].emplace_back(row[2] * w, row[3] * h, row[4] * w, row[5] * h, row[1]);
  }
  std::vector<std::vector<DetectedBBox>> kept(classes.size());
  for (size_t c = 0; c < classes.size(); ++c)
    BBoxNMS::nms(classes[c], nms_threshold, nms_top_k, false, kept[c]);
  boxes = std::move(kept[0]);
  return 0;
}

// A face lying in the overlap of two views can be found in both; suppressing the joined boxes
// removes such repeats.
int FaceBoxesDetect::_merge_results(std::vector<DetectedBBox>& boxes,
                                    std::vector<DetectedBBox>& kept) const {
  BBoxNMS::nms(boxes, nms_threshold, nms_top_k, false, kept);
  return 0;
}

int FaceBoxesDetect::run(INNPredictor* predictor, const cv::Mat& image,
                         std::vector<cv::RotatedRect>& rects, std::vector<float>& scores) {
  rects.clear();
  scores.clear();
  float s = scale;
  // Written as a negation so that NaN also takes this path. The longer side is brought down to 320
  // and never enlarged: 1280 x 720 gets 0.25 and becomes 320 x 180, while 200 x 100 keeps 1.
  if (!(s > 0)) s = std::min(320.0f / static_cast<float>(std::max(image.rows, image.cols)), 1.0f);
  const float scaled_cols = static_cast<float>(image.cols) * s;
  const float scaled_rows = static_cast<float>(image.rows) * s;
  // A caller's scale can ask for more pixels than an image side can count.
  if (!(scaled_cols < 2147483648.0f && scaled_rows < 2147483648.0f)) return 0;
  // Fractions are cut off, so a very small scale can give a side of 0, which cv::resize would
  // refuse.
  const int cols = static_cast<int>(scaled_cols);
  const int rows = static_cast<int>(scaled_rows);
  cv::Mat resized;
  if (cols == image.cols && rows == image.rows)
    resized = image;
  else if (cols == 0 || rows == 0)
    resized.create(rows, cols, image.type());  // nothing to sample: the network sees no pixel
  else
    cv::resize(image, resized, cv::Size(cols, rows), 0, 0, cv::INTER_LINEAR);
  std::vector<cv::Mat> images = {resized};
  std::vector<cv::Point> offsets = {cv::Point(0, 0)};
  std::vector<float> scales = {s};
  _crop_large_imgs(images, offsets, scales);
  std::vector<DetectedBBox> all;
  for (size_t i = images.size(); i-- > 0;) {
    std::vector<DetectedBBox> found;
    // A view whose prediction fails adds no boxes and the others still count; run returns 0 either
    // way.
    if (_predict(predictor, images[i], found) != 0) continue;
    for (auto& box : found) {
      for (auto& p : box.points) {
        // The offset is in scaled pixels, so it is added before dividing: x 10 in a view at 976
        // with scale 0.5 is frame x 1972.
        p.x = (p.x + static_cast<float>(offsets[i].x)) / scales[i];
        p.y = (p.y + static_cast<float>(offsets[i].y)) / scales[i];
      }
      all.push_back(box);
    }
  }
  std::vector<DetectedBBox> kept;
  _merge_results(all, kept);
  // Rectangles and scores are pushed as pairs, so equal indices belong to the same face.
  for (const auto& box : kept) {
    cv::RotatedRect rect;
    box.to_rotated_rect(rect);
    rects.push_back(rect);
    scores.push_back(box.score);
  }
  return 0;
}

}  // namespace qzface
