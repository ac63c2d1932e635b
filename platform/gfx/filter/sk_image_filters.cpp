/*
 * Turns each filter call into a graph node holding a kind, its parameters, its inputs and a crop.
 * Nothing is computed here; the work happens when SkImageFilterNode::run walks the graph. Each
 * factory fills in the parameters its kind needs and ends in make, the lighting ones by way of
 * lighting. The order of the inputs is a contract with the evaluator, which finds them by index,
 * and a null input means the layer itself.
 */
#include "platform/gfx/filter/sk_image_filters.h"

namespace {

using Node = SkImageFilterNode;
using Filter = SkImageFilters::Filter;

// The single place where nodes are created. Parameters are in the caller's units; the layer matrix
// is applied during evaluation.
Filter make(Node::Kind kind, Node::Params params, std::vector<Filter> inputs, const SkImageFilters::CropRect& crop) {
  return sk_make_sp<Node>(kind, std::move(params), std::move(inputs), crop.rect);
}

// The kind chooses diffuse or specular shading and the light chooses the source, so six factories
// share two kinds.
Filter lighting(Node::Kind kind, Node::Light light, Node::Params p, Filter input, const SkImageFilters::CropRect& crop) {
  p.light = light;
  return make(kind, std::move(p), {std::move(input)}, crop);
}

}  // namespace

// Per channel the result is k1 * foreground * background + k2 * foreground + k3 * background + k4,
// so k2 belongs to the second input.
Filter SkImageFilters::Arithmetic(float k1, float k2, float k3, float k4, bool enforcePM, Filter background,
                                  Filter foreground, const CropRect& crop) {
  Node::Params p;
  p.k[0] = k1, p.k[1] = k2, p.k[2] = k3, p.k[3] = k4;
  p.enforcePremul = enforcePM;
  return make(Node::Kind::kArithmetic, p, {std::move(background), std::move(foreground)}, crop);
}

Filter SkImageFilters::Blend(SkBlendMode mode, Filter background, Filter foreground, const CropRect& crop) {
  Node::Params p;
  p.blend = mode;
  return make(Node::Kind::kBlend, p, {std::move(background), std::move(foreground)}, crop);
}

// Sigmas are stored as given; a negative one counts as zero when evaluated.
Filter SkImageFilters::Blur(float sx, float sy, SkTileMode tile, Filter input, const CropRect& crop) {
  Node::Params p;
  p.sigma = {sx, sy};
  p.tile = tile;
  return make(Node::Kind::kBlur, p, {std::move(input)}, crop);
}

Filter SkImageFilters::ColorFilter(sk_sp<SkColorFilter> cf, Filter input, const CropRect& crop) {
  // Without a colour filter there is nothing to compute, so no node is added.
  if (!cf) return input;
  Node::Params p;
  p.colorFilter = std::move(cf);
  return make(Node::Kind::kColorFilter, p, {std::move(input)}, crop);
}

// Input 0 supplies the shifts and input 1 the pixels that are moved; swapping them would still run
// but give a different picture.
Filter SkImageFilters::DisplacementMap(SkColorChannel x, SkColorChannel y, float scale, Filter displacement, Filter color,
                                       const CropRect& crop) {
  Node::Params p;
  p.xChannel = x, p.yChannel = y, p.scale = scale;
  return make(Node::Kind::kDisplacementMap, p, {std::move(displacement), std::move(color)}, crop);
}

// A source node: it has no inputs and fills its crop, or the whole evaluated region without one.
Filter SkImageFilters::Shader(sk_sp<SkShader> shader, bool dither, const CropRect& crop) {
  Node::Params p;
  p.shader = std::move(shader);
  p.dither = dither;
  return make(Node::Kind::kShader, p, {}, crop);
}

Filter SkImageFilters::Image(sk_sp<SkImage> image, const SkRect& src, const SkRect& dst, const SkSamplingOptions& sampling) {
  if (!image) return nullptr;
  Node::Params p;
  p.image = std::move(image);
  p.src = src, p.dst = dst, p.sampling = sampling;
  // Cropped to dst, so evaluation covers no more than the place where the image lands.
  return make(Node::Kind::kImage, p, {}, CropRect(dst));
}

Filter SkImageFilters::Merge(Filter* filters, int count, const CropRect& crop) {
  // A negative count is taken as zero. The filters are copied, so the caller's array keeps its
  // references. A null entry merges the layer.
  std::vector<Filter> inputs(filters, filters + std::max(count, 0));
  return make(Node::Kind::kMerge, {}, std::move(inputs), crop);
}

// Radii are stored unrounded. They are scaled to the layer first and rounded then, so 0.4 at scale
// 2 becomes 1 pixel and not 0.
Filter SkImageFilters::Dilate(float rx, float ry, Filter input, const CropRect& crop) {
  Node::Params p;
  p.radius = {rx, ry};
  return make(Node::Kind::kDilate, p, {std::move(input)}, crop);
}

Filter SkImageFilters::Erode(float rx, float ry, Filter input, const CropRect& crop) {
  Node::Params p;
  p.radius = {rx, ry};
  return make(Node::Kind::kErode, p, {std::move(input)}, crop);
}

// Positive values move the picture right and down when the layer's scale is positive.
Filter SkImageFilters::Offset(float dx, float dy, Filter input, const CropRect& crop) {
  Node::Params p;
  p.offset = {dx, dy};
  return make(Node::Kind::kOffset, p, {std::move(input)}, crop);
}

Filter SkImageFilters::Paint(const SkPaint& paint, const CropRect& crop) {
  Node::Params p;
  p.paint = paint;
  return make(Node::Kind::kPaint, p, {}, crop);
}

// The direction points towards the light and need not have unit length, as it is normalised during
// evaluation.
Filter SkImageFilters::DistantLitDiffuse(const SkPoint3& direction, SkColor color, float surfaceScale, float kd,
                                         Filter input, const CropRect& crop) {
  Node::Params p;
  p.direction = direction, p.lightColor = color, p.surfaceScale = surfaceScale, p.lightConstant = kd;
  return lighting(Node::Kind::kDiffuseLighting, Node::Light::kDistant, p, std::move(input), crop);
}

// Unlike a distant light, the vector to the light is worked out per pixel, so the position
// matters.
Filter SkImageFilters::PointLitDiffuse(const SkPoint3& location, SkColor color, float surfaceScale, float kd,
                                       Filter input, const CropRect& crop) {
  Node::Params p;
  p.location = location, p.lightColor = color, p.surfaceScale = surfaceScale, p.lightConstant = kd;
  return lighting(Node::Kind::kDiffuseLighting, Node::Light::kPoint, p, std::move(input), crop);
}

// The cutoff is in degrees, measured from the axis between location and target to the cone's edge.
Filter SkImageFilters::SpotLitDiffuse(const SkPoint3& location, const SkPoint3& target, float falloff, float cutoff,
                                      SkColor color, float surfaceScale, float kd, Filter input, const CropRect& crop) {
  Node::Params p;
  p.location = location, p.target = target, p.falloffExponent = falloff, p.cutoffAngle = cutoff;
  p.lightColor = color, p.surfaceScale = surfaceScale, p.lightConstant = kd;
  return lighting(Node::Kind::kDiffuseLighting, Node::Light::kSpot, p, std::move(input), crop);
}

// Shininess is the exponent of the highlight; a larger one makes it smaller and sharper.
Filter SkImageFilters::DistantLitSpecular(const SkPoint3& direction, SkColor color, float surfaceScale, float ks,
                                          float shininess, Filter input, const CropRect& crop) {
  Node::Params p;
  p.direction = direction, p.lightColor = color, p.surfaceScale = surfaceScale, p.lightConstant = ks;
  p.shininess = shininess;
  return lighting(Node::Kind::kSpecularLighting, Node::Light::kDistant, p, std::move(input), crop);
}

Filter SkImageFilters::PointLitSpecular(const SkPoint3& location, SkColor color, float surfaceScale, float ks,
                                        float shininess, Filter input, const CropRect& crop) {
  Node::Params p;
  p.location = location, p.lightColor = color, p.surfaceScale = surfaceScale, p.lightConstant = ks;
  p.shininess = shininess;
  return lighting(Node::Kind::kSpecularLighting, Node::Light::kPoint, p, std::move(input), crop);
}

// Falloff shapes the beam and shininess the highlight; they are separate exponents.
Filter SkImageFilters::SpotLitSpecular(const SkPoint3& location, const SkPoint3& target, float falloff, float cutoff,
                                       SkColor color, float surfaceScale, float ks, float shininess, Filter input,
                                       const CropRect& crop) {
  Node::Params p;
  p.location = location, p.target = target, p.falloffExponent = falloff, p.cutoffAngle = cutoff;
  p.lightColor = color, p.surfaceScale = surfaceScale, p.lightConstant = ks, p.shininess = shininess;
  return lighting(Node::Kind::kSpecularLighting, Node::Light::kSpot, p, std::move(input), crop);
}
