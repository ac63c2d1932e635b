// The one evaluator of the image filter nodes. Images are premultiplied RGBA floats with the
// rectangle they cover; outside it everything is transparent. Every node is computed once, over
// its crop within the region that matters (the layer's pixels and the output), so one filtered
// element never costs more than a few passes over its layer, whatever its parameters say.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "platform/gfx/filter/sk_image_filters.h"
#include "platform/gfx/raster/cairo_canvas.h"

namespace {

using Node = SkImageFilterNode;

// Rows lie top to bottom without padding, four floats per pixel. Coordinates passed to at and get
// are layer pixels, not offsets into the vector.
struct Img {
  SkIRect bounds = SkIRect::MakeEmpty();
  std::vector<float> px;
  int width() const { return bounds.width(); }
  // A negative side counts as zero. The zero fill matters: code that returns early or skips a
  // pixel leaves it transparent.
  void allocate(const SkIRect& r) {
    bounds = r;
    px.assign(size_t(std::max(r.width(), 0)) * size_t(std::max(r.height(), 0)) * 4, 0.f);
  }
  // No bounds check, so the pixel must lie inside bounds. With bounds starting at (10, 5) and
  // width 4, pixel (11, 6) is at float (1 * 4 + 1) * 4 = 20.
  float* at(int x, int y) { return &px[(size_t(y - bounds.fTop) * size_t(width()) + size_t(x - bounds.fLeft)) * 4]; }
  const float* get(int x, int y) const {
    static const float kClear[4] = {0, 0, 0, 0};
    // Neighbourhood reads may run past the edge; they get a shared transparent pixel instead of an
    // index outside the vector.
    if (!bounds.contains(x, y)) return kClear;
    return &px[(size_t(y - bounds.fTop) * size_t(width()) + size_t(x - bounds.fLeft)) * 4];
  }
};

// Infinities and NaN become 0, so an infinite value does not turn into 1.
float clamp01(float v) { return std::isfinite(v) ? std::fmin(std::fmax(v, 0.f), 1.f) : 0.f; }

SkIRect intersection(SkIRect a, const SkIRect& b) {
  if (!a.intersect(b)) return SkIRect::MakeEmpty();
  return a;
}

// How far a blur of sigma pixels reaches, bounded by what can matter.
int blurReach(float sigma, int cap) {
  // Written as a negation so that NaN also gives no reach.
  if (!(sigma > 0)) return 0;
  // Three sigmas hold nearly the whole Gaussian: sigma 2.5 reaches ceil(7.5) = 8 pixels. The
  // minimum is taken in double, before a huge value could overflow the int.
  return int(std::min<double>(std::ceil(3.0 * sigma), cap));
}

// A radius in pixels, rounded; none for a negative or NaN one, and at most cap, beyond which a
// larger one changes nothing (a document may say 7e9).
int radiusReach(float radius, int cap) {
  if (!(radius > 0)) return 0;
  return int(std::min<double>(std::round(double(radius)), cap));
}

// How far a displacement of at most half the scale reaches, at most cap.
int displacementReach(float scale, int cap) {
  // Expects a scale that is not negative. The formula gives 5 + 1 = 6 for a scale of 10, the extra
  // pixel leaving room for the sample's fraction.
  if (!std::isfinite(scale)) return cap;
  return int(std::min<double>(std::ceil(double(scale) / 2) + 1, cap));
}

// The pixel a displaced sample falls in; false when it is far outside any image.
bool samplePixel(float v, int* pixel) {
  // Floor, not truncation: -0.3 belongs to pixel -1, not 0.
  double f = std::floor(double(v));
  // The negated comparison also turns away NaN, and the bound keeps the conversion to int in
  // range.
  if (!(std::fabs(f) < 1e9)) return false;
  *pixel = int(f);
  return true;
}

// How far a node may reach beyond its output: twice the output's larger side, within what
// rectangle edges can hold.
int reachCap(const SkIRect& output, int factor) {
  // The subtraction is done in 64 bits because extreme edges would overflow an int. A 300 by 200
  // rectangle gives 601 with factor 2 and 301 with factor 1.
  int64_t side = std::max(int64_t(output.fRight) - output.fLeft, int64_t(output.fBottom) - output.fTop);
  return int(std::clamp<int64_t>(side * factor + 1, 1, INT32_MAX / 4));
}

// Turns the node's crop into layer pixels, rounded outward so that partly covered pixels are kept.
// No crop becomes a rectangle at a quarter of the int range, which leaves room to add a reach to
// its edges. A crop that maps to something not finite becomes empty, and the node transparent.
SkIRect mapCrop(const Node& n, const SkMatrix& m) {
  if (!n.crop()) return SkIRect::MakeLTRB(INT32_MIN / 4, INT32_MIN / 4, INT32_MAX / 4, INT32_MAX / 4);
  SkRect r = m.mapRect(*n.crop());
  if (!r.isFinite()) return SkIRect::MakeEmpty();
  return r.roundOut();
}

// The sign is dropped so that a mirrored layer still gets positive sigmas and radii.
float scaleX(const SkMatrix& m) { return std::fabs(m.getScaleX()); }
float scaleY(const SkMatrix& m) { return std::fabs(m.getScaleY()); }

// Gives the input area needed to compute r for one node, without looking at its inputs. The
// reaches have to cover what Evaluator::compute reads for the same kind, so a change there needs
// one here.
SkIRect reachOf(const Node& n, const SkIRect& r, const SkMatrix& m, int cap) {
  const auto& p = n.params();
  switch (n.kind()) {
    case Node::Kind::kBlur:
      return r.makeOutset(blurReach(std::fmax(p.sigma.fX, 0) * scaleX(m), cap),
                          blurReach(std::fmax(p.sigma.fY, 0) * scaleY(m), cap));
    case Node::Kind::kDilate:
    case Node::Kind::kErode:
      return r.makeOutset(radiusReach(p.radius.fX * scaleX(m), cap), radiusReach(p.radius.fY * scaleY(m), cap));
    case Node::Kind::kOffset: {
      float dx = p.offset.fX * m.getScaleX(), dy = p.offset.fY * m.getScaleY();
      // Checked before lround, which has no defined result for values that do not fit. A shift
      // beyond the cap asks for no input.
      if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > cap || std::fabs(dy) > cap) return SkIRect::MakeEmpty();
      // The area moves against the offset: to fill 0..100 after a shift by 10, the input is needed
      // over -10..90.
      return r.makeOffset(-int(std::lround(dx)), -int(std::lround(dy)));
    }
    case Node::Kind::kDisplacementMap: {
      int d = displacementReach(std::fabs(p.scale) * std::max(scaleX(m), scaleY(m)), cap);
      return r.makeOutset(d, d);
    }
    case Node::Kind::kDiffuseLighting:
    case Node::Kind::kSpecularLighting:
      // The Sobel gradients read one neighbour on each side.
      return r.makeOutset(1, 1);
    default:
      return r;
  }
}

// Walks from the output towards the layer and returns the part of the layer that is read. Each
// node first narrows the area to its crop, then widens it by its reach. At scale 1, a blur of
// sigma 4 directly on the layer turns an output of 0..100 into -12..112.
SkIRect required(const Node* n, SkIRect r, const SkMatrix& m, int cap) {
  if (!n) return r;  // the layer itself
  r = intersection(r, mapCrop(*n, m));
  if (r.isEmpty()) return r;
  // These kinds draw their own content and read nothing from the layer.
  if (n->kind() == Node::Kind::kShader || n->kind() == Node::Kind::kPaint || n->kind() == Node::Kind::kImage)
    return SkIRect::MakeEmpty();
  SkIRect need = reachOf(*n, r, m, cap);
  SkIRect all = SkIRect::MakeEmpty();
  // The union over the inputs; an input that needs nothing adds an empty rectangle, which leaves
  // the union as it was.
  for (size_t i = 0; i < n->inputs().size(); ++i) all.join(required(n->input(i), need, m, cap));
  return all;
}

// ---- blur ----

void boxPass(float* line, float* tmp, int n, int stride, int left, int right) {
  // tmp[i] = average of line[i - left .. i + right], transparent outside
  int d = left + right + 1;
  // Doubles, because the sum is carried along the whole line and float rounding errors would pile
  // up.
  double sum[4] = {0, 0, 0, 0};
  // Fills the window for pixel 0 except its right end, which the first step of the main loop adds.
  for (int i = -left; i <= right - 1 && i < n; ++i)
    if (i >= 0)
      for (int c = 0; c < 4; ++c) sum[c] += line[size_t(i) * size_t(stride) + size_t(c)];
  for (int i = 0; i < n; ++i) {
    // The window slides by one pixel, so the cost per pixel does not depend on its width. With
    // left = right = 2, pixel 5 adds pixel 7 and drops pixel 2, leaving 3..7.
    int add = i + right, drop = i - left - 1;
    if (add >= 0 && add < n)
      for (int c = 0; c < 4; ++c) sum[c] += line[size_t(add) * size_t(stride) + size_t(c)];
    if (drop >= 0 && drop < n)
      for (int c = 0; c < 4; ++c) sum[c] -= line[size_t(drop) * size_t(stride) + size_t(c)];
    // Divides by the full width even near the ends, where missing pixels count as transparent. The
    // result waits in tmp because later steps still subtract the old values from line.
    for (int c = 0; c < 4; ++c) tmp[size_t(i) * 4 + size_t(c)] = float(sum[c] / d);
  }
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) line[size_t(i) * size_t(stride) + size_t(c)] = tmp[size_t(i) * 4 + size_t(c)];
}

void gaussPass(float* line, float* tmp, int n, int stride, const std::vector<float>& kernel) {
  // The kernel has an odd length, with its centre at this index.
  int radius = int(kernel.size() / 2);
  for (int i = 0; i < n; ++i) {
    float acc[4] = {0, 0, 0, 0};
    for (int k = -radius; k <= radius; ++k) {
      int j = i + k;
      // Weights that fall outside the line are dropped without rescaling the others, so colour
      // fades out at the ends.
      if (j < 0 || j >= n) continue;
      float w = kernel[size_t(k + radius)];
      for (int c = 0; c < 4; ++c) acc[c] += w * line[size_t(j) * size_t(stride) + size_t(c)];
    }
    for (int c = 0; c < 4; ++c) tmp[size_t(i) * 4 + size_t(c)] = acc[c];
  }
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) line[size_t(i) * size_t(stride) + size_t(c)] = tmp[size_t(i) * 4 + size_t(c)];
}

// One axis of the blur over lines of n pixels, stride floats apart within a line.
void blurAxis(float* base, int lines, size_t lineStep, int n, int stride, float sigma) {
  // Also returns for a NaN sigma, leaving this axis unchanged.
  if (!(sigma > 0) || n <= 0) return;
  std::vector<float> tmp(size_t(n) * 4);
  // Box widths are whole pixels and too coarse for a small sigma, so the Gaussian is sampled
  // directly. Sigma 1 gives radius 3 and seven weights.
  if (sigma < 2) {
    int radius = int(std::ceil(3 * sigma));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float total = 0;
    for (int k = -radius; k <= radius; ++k) total += kernel[size_t(k + radius)] = std::exp(-float(k * k) / (2 * sigma * sigma));
    // Weights that sum to 1 keep a flat area at its value.
    for (float& w : kernel) w /= total;
    for (int l = 0; l < lines; ++l) gaussPass(base + size_t(l) * lineStep, tmp.data(), n, stride, kernel);
    return;
  }
  // Three box blurs approximate the Gaussian (the Filter Effects standard's recipe).
  // Wider boxes than 2n + 1 average the same pixels.
  int d = int(std::min(std::floor(double(sigma) * 3 * std::sqrt(2 * M_PI) / 4 + 0.5), 2.0 * n + 1));
  for (int l = 0; l < lines; ++l) {
    float* line = base + size_t(l) * lineStep;
    // An odd width can be centred on a pixel: sigma 2.5 gives d = 5, two pixels on each side. An
    // even one cannot: sigma 2 gives d = 4, so the first box leans left, the second leans right to
    // cancel the half-pixel shift, and the third is centred with width 5.
    if (d % 2) {
      for (int pass = 0; pass < 3; ++pass) boxPass(line, tmp.data(), n, stride, d / 2, d / 2);
    } else {
      boxPass(line, tmp.data(), n, stride, d / 2, d / 2 - 1);
      boxPass(line, tmp.data(), n, stride, d / 2 - 1, d / 2);
      boxPass(line, tmp.data(), n, stride, d / 2, d / 2);
    }
  }
}

// ---- morphology ----

void morphAxis(float* base, int lines, size_t lineStep, int n, int stride, int radius, bool dilate) {
  // Sliding maximum or minimum, one channel at a time. An index enters and leaves the window once
  // at most per line, so the work does not grow with the radius.
  if (radius <= 0 || n <= 0) return;
  std::vector<float> out(static_cast<size_t>(n));
  // Pixel indices in rising order, whose values run from the best at the front to the worst at the
  // back.
  std::deque<int> window;
  for (int l = 0; l < lines; ++l) {
    float* line = base + size_t(l) * lineStep;
    for (int c = 0; c < 4; ++c) {
      auto v = [&](int i) { return line[size_t(i) * size_t(stride) + size_t(c)]; };
      auto better = [&](float a, float b) { return dilate ? a >= b : a <= b; };
      window.clear();
      int next = 0;
      for (int i = 0; i < n; ++i) {
        // A new pixel removes those it equals or beats, since they leave the window sooner and can
        // no longer win. Dilating 1, 3, 2 with radius 1, the 3 pushes out the 1 and is the answer
        // for all three pixels.
        while (next < n && next <= i + radius) {
          while (!window.empty() && better(v(next), v(window.back()))) window.pop_back();
          window.push_back(next++);
        }
        while (window.front() < i - radius) window.pop_front();
        float best = v(window.front());
        // Beyond the image is transparent: it erodes the edges.
        if (!dilate && (i - radius < 0 || i + radius >= n)) best = 0;
        if (dilate && best < 0) best = 0;
        // Kept aside until the line is done, since v still reads the original values.
        out[size_t(i)] = best;
      }
      for (int i = 0; i < n; ++i) line[size_t(i) * size_t(stride) + size_t(c)] = out[size_t(i)];
    }
  }
}

// ---- compositing ----

void blendPixel(SkBlendMode mode, const float* s, const float* d, float* out) {
  // Colours are premultiplied. Modes that return set their own alpha; those that break share the
  // source-over alpha after the switch.
  float sa = s[3], da = d[3];
  switch (mode) {
    case SkBlendMode::kSrcIn:
      for (int c = 0; c < 4; ++c) out[c] = s[c] * da;
      return;
    case SkBlendMode::kSrcOut:
      for (int c = 0; c < 4; ++c) out[c] = s[c] * (1 - da);
      return;
    case SkBlendMode::kSrcATop:
      for (int c = 0; c < 3; ++c) out[c] = s[c] * da + d[c] * (1 - sa);
      // The source shows only where the backdrop is, so coverage stays the backdrop's.
      out[3] = da;
      return;
    case SkBlendMode::kXor:
      for (int c = 0; c < 4; ++c) out[c] = s[c] * (1 - da) + d[c] * (1 - sa);
      return;
    case SkBlendMode::kMultiply:
      for (int c = 0; c < 3; ++c) out[c] = s[c] * (1 - da) + d[c] * (1 - sa) + s[c] * d[c];
      break;
    case SkBlendMode::kScreen:
      for (int c = 0; c < 3; ++c) out[c] = s[c] + d[c] - s[c] * d[c];
      break;
    case SkBlendMode::kDarken:
      // Each colour is multiplied by the other's alpha, which puts both on the same scale before
      // they are compared.
      for (int c = 0; c < 3; ++c) out[c] = s[c] + d[c] - std::max(s[c] * da, d[c] * sa);
      break;
    case SkBlendMode::kLighten:
      for (int c = 0; c < 3; ++c) out[c] = s[c] + d[c] - std::min(s[c] * da, d[c] * sa);
      break;
    default:  // source over
      for (int c = 0; c < 3; ++c) out[c] = s[c] + d[c] * (1 - sa);
      break;
  }
  out[3] = sa + da - sa * da;
}

// Evaluates a filter graph from the requested node down: eval looks up or computes a node, and
// compute calls eval for its inputs. It keeps a reference to the layer, which must outlive it.
class Evaluator {
 public:
  Evaluator(const gfx::FilterLayer& layer, const SkIRect& output) : layer_(layer) {
    // No node is computed outside the union of layer and output, so one without a crop cannot ask
    // for an enormous image.
    limit_ = layer.bounds;
    limit_.join(output);
    cap_ = reachCap(limit_, 1);
    source_.allocate(layer.bounds);
    for (int y = 0; y < layer.bounds.height(); ++y) {
      const uint8_t* row = layer.pixels + size_t(y) * layer.rowBytes;
      float* dst = source_.at(layer.bounds.fLeft, layer.bounds.fTop + y);
      for (int x = 0; x < layer.bounds.width(); ++x) {
        // The layer's bytes are in the order blue, green, red, alpha; the floats are red first.
        dst[x * 4 + 0] = row[x * 4 + 2] / 255.f;
        dst[x * 4 + 1] = row[x * 4 + 1] / 255.f;
        dst[x * 4 + 2] = row[x * 4 + 0] / 255.f;
        dst[x * 4 + 3] = row[x * 4 + 3] / 255.f;
      }
    }
  }

  const Img& eval(const Node* n) {
    // A null input stands for the layer.
    if (!n) return source_;
    auto it = memo_.find(n);
    if (it != memo_.end()) return it->second;
    // Computed before it is stored, because compute comes back here for the inputs and adds their
    // images to the map first. A node used by several others is computed once.
    Img img = compute(*n);
    return memo_.emplace(n, std::move(img)).first->second;
  }

 private:
  SkIRect region(const Node& n) const { return intersection(limit_, mapCrop(n, layer_.layerMatrix)); }

  Img compute(const Node& n) {
    const auto& p = n.params();
    const SkMatrix& m = layer_.layerMatrix;
    SkIRect r = region(n);
    Img out;
    out.allocate(r);
    // From here on r has at least one pixel, which the row copies rely on.
    if (r.isEmpty()) return out;
    switch (n.kind()) {
      case Node::Kind::kOffset: {
        const Img& in = eval(n.input(0));
        float fx = p.offset.fX * m.getScaleX(), fy = p.offset.fY * m.getScaleY();
        // Such a shift moves everything out of the region, so the result stays transparent.
        if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > cap_ || std::fabs(fy) > cap_) return out;
        int dx = int(std::lround(fx)), dy = int(std::lround(fy));
        for (int y = r.fTop; y < r.fBottom; ++y)
          for (int x = r.fLeft; x < r.fRight; ++x) std::copy_n(in.get(x - dx, y - dy), 4, out.at(x, y));
        return out;
      }
      case Node::Kind::kColorFilter: {
        const Img& in = eval(n.input(0));
        for (int y = r.fTop; y < r.fBottom; ++y)
          for (int x = r.fLeft; x < r.fRight; ++x) {
            const float* s = in.get(x, y);
            float a = s[3];
            // The filter works on plain colours, so alpha is divided out first and multiplied back
            // below: red 0.25 at alpha 0.5 is passed as 0.5. A transparent pixel has no colour to
            // recover, but it still goes through, as a filter may make it visible.
            SkColor4f c = a > 0 ? SkColor4f{s[0] / a, s[1] / a, s[2] / a, a} : SkColor4f{0, 0, 0, 0};
            SkColor4f f = SkApplyColorFilter(p.colorFilter.get(), c);
            float fa = clamp01(f.fA);
            float* d = out.at(x, y);
            d[0] = clamp01(f.fR) * fa, d[1] = clamp01(f.fG) * fa, d[2] = clamp01(f.fB) * fa, d[3] = fa;
          }
        return out;
      }
      case Node::Kind::kBlend:
      case Node::Kind::kArithmetic: {
        // The order is fixed by the factories: background first, foreground second.
        const Img& bg = eval(n.input(0));
        const Img& fg = eval(n.input(1));
        for (int y = r.fTop; y < r.fBottom; ++y)
          for (int x = r.fLeft; x < r.fRight; ++x) {
            const float *s = fg.get(x, y), *d = bg.get(x, y);
            float* o = out.at(x, y);
            if (n.kind() == Node::Kind::kBlend) {
              blendPixel(p.blend, s, d, o);
            } else {
              for (int c = 0; c < 4; ++c) o[c] = clamp01(p.k[0] * s[c] * d[c] + p.k[1] * s[c] + p.k[2] * d[c] + p.k[3]);
              // The formula can leave colour above alpha, which premultiplied pixels do not allow.
              // With k = 0, 1, -1, 0, opaque red 0.8 over opaque black gives red 0.8 at alpha 0,
              // and the cap makes it 0.
              if (p.enforcePremul)
                for (int c = 0; c < 3; ++c) o[c] = std::min(o[c], o[3]);
            }
          }
        return out;
      }
      case Node::Kind::kBlur: {
        // A negative or NaN sigma becomes 0, which leaves that axis sharp.
        float sx = std::fmax(p.sigma.fX, 0) * scaleX(m), sy = std::fmax(p.sigma.fY, 0) * scaleY(m);
        if (!std::isfinite(sx) || !std::isfinite(sy)) return out;
        return separable(n, r, blurReach(sx, cap_), blurReach(sy, cap_), [&](Img& w) {
          gfx::BlurPlanes(&w.px, w.width(), w.bounds.height(), sx, sy);
        });
      }
      case Node::Kind::kDilate:
      case Node::Kind::kErode: {
        int rx = radiusReach(p.radius.fX * scaleX(m), cap_), ry = radiusReach(p.radius.fY * scaleY(m), cap_);
        bool dilate = n.kind() == Node::Kind::kDilate;
        return separable(n, r, rx, ry, [&](Img& w) {
          int width = w.width(), height = w.bounds.height();
          // Lines are rows here, a whole row of floats apart, with pixels 4 floats apart. The next
          // call swaps the two steps to run down the columns over the result.
          morphAxis(w.px.data(), height, size_t(width) * 4, width, 4, rx, dilate);
          morphAxis(w.px.data(), width, 4, height, width * 4, ry, dilate);
        });
      }
      case Node::Kind::kDisplacementMap: {
        const Img& disp = eval(n.input(0));
        const Img& color = eval(n.input(1));
        float kx = p.scale * m.getScaleX(), ky = p.scale * m.getScaleY();
        if (!std::isfinite(kx) || !std::isfinite(ky)) return out;
        for (int y = r.fTop; y < r.fBottom; ++y)
          for (int x = r.fLeft; x < r.fRight; ++x) {
            const float* d = disp.get(x, y);
            float a = d[3];
            // The shift is taken from plain channel values, where 0.5 means none. With kx = 20, a
            // channel of 0.75 moves the sample 5 pixels to the right; a transparent map pixel
            // reads as 0 and moves it 10 to the left.
            float u[4] = {a > 0 ? d[0] / a : 0, a > 0 ? d[1] / a : 0, a > 0 ? d[2] / a : 0, a};
            float ox = kx * (u[int(p.xChannel)] - 0.5f), oy = ky * (u[int(p.yChannel)] - 0.5f);
            int sx, sy;
            // Sampled from the pixel's centre, taking the nearest pixel without blending.
            if (samplePixel(float(x) + 0.5f + ox, &sx) && samplePixel(float(y) + 0.5f + oy, &sy))
              std::copy_n(color.get(sx, sy), 4, out.at(x, y));
          }
        return out;
      }
      case Node::Kind::kShader:
      case Node::Kind::kPaint:
      case Node::Kind::kImage:
        rasterize(n, r, &out);
        return out;
      case Node::Kind::kMerge: {
        // Inputs are laid over each other in order, so the last one ends up on top.
        for (size_t i = 0; i < n.inputs().size(); ++i) {
          const Img& in = eval(n.input(i));
          for (int y = r.fTop; y < r.fBottom; ++y)
            for (int x = r.fLeft; x < r.fRight; ++x) {
              float* o = out.at(x, y);
              const float* s = in.get(x, y);
              for (int c = 0; c < 4; ++c) o[c] = s[c] + o[c] * (1 - s[3]);
            }
        }
        return out;
      }
      case Node::Kind::kDiffuseLighting:
      case Node::Kind::kSpecularLighting:
        light(n, eval(n.input(0)), r, &out);
        return out;
    }
    return out;
  }

  // Runs a separable operation over the region grown by its reach, then keeps the region.
  template <typename F>
  Img separable(const Node& n, const SkIRect& r, int reachX, int reachY, F&& op) {
    // A blur or morphology result depends on pixels outside r, so these are copied in first,
    // transparent where the input has none. Without the margin, r's own edges would be treated as
    // the end of the image.
    const Img& in = eval(n.input(0));
    Img work;
    work.allocate(r.makeOutset(reachX, reachY));
    for (int y = work.bounds.fTop; y < work.bounds.fBottom; ++y)
      for (int x = work.bounds.fLeft; x < work.bounds.fRight; ++x) std::copy_n(in.get(x, y), 4, work.at(x, y));
    op(work);
    Img out;
    out.allocate(r);
    for (int y = r.fTop; y < r.fBottom; ++y) std::copy_n(work.at(r.fLeft, y), size_t(r.width()) * 4, out.at(r.fLeft, y));
    return out;
  }

  // Shaders, paints and images drawn through the canvas in layer pixels.
  void rasterize(const Node& n, const SkIRect& r, Img* out) {
    const auto& p = n.params();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.width(), r.height());
    // Cairo returns an error surface rather than null, for example when the size is too large, and
    // it must be destroyed as well. The node then stays transparent.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return;
    }
    {
      // The canvas lives in its own scope, so it is gone before the surface's bytes are read.
      gfx::CairoCanvas canvas(surface, r.width(), r.height(), nullptr);
      // The translation comes after the layer matrix and puts the region's corner at surface pixel
      // (0, 0).
      canvas.setMatrix(SkMatrix::Concat(SkMatrix::Translate(-float(r.fLeft), -float(r.fTop)), layer_.layerMatrix));
      if (n.kind() == Node::Kind::kShader) {
        SkPaint paint;
        paint.setShader(p.shader);
        if (p.shader) canvas.drawPaint(paint);
      } else if (n.kind() == Node::Kind::kPaint) {
        canvas.drawPaint(p.paint);
      } else {
        canvas.drawImageRect(p.image.get(), p.src, p.dst, p.sampling, nullptr, SkCanvas::kFast_SrcRectConstraint);
      }
    }
    // Cairo requires a flush before its pixels are read directly.
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    // Rows may be padded, so the step comes from Cairo and not from the width.
    size_t stride = size_t(cairo_image_surface_get_stride(surface));
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x) {
        const uint8_t* s = data + size_t(y) * stride + size_t(x) * 4;
        float* d = out->at(r.fLeft + x, r.fTop + y);
        // Cairo's pixels are already premultiplied, so only the byte order changes.
        d[0] = s[2] / 255.f, d[1] = s[1] / 255.f, d[2] = s[0] / 255.f, d[3] = s[3] / 255.f;
      }
    cairo_surface_destroy(surface);
  }

  // The matrix has no z, so heights take the mean of both scales: with scales 2 and 4, z is
  // tripled.
  SkPoint3 mapPoint(const SkPoint3& p) const {
    const SkMatrix& m = layer_.layerMatrix;
    SkPoint xy = m.mapXY(p.fX, p.fY);
    return {xy.fX, xy.fY, p.fZ * (scaleX(m) + scaleY(m)) / 2};
  }
  // Directions are scaled but not translated.
  SkPoint3 mapVector(const SkPoint3& v) const {
    const SkMatrix& m = layer_.layerMatrix;
    return {v.fX * m.getScaleX(), v.fY * m.getScaleY(), v.fZ * (scaleX(m) + scaleY(m)) / 2};
  }

  // Treats the input's alpha as a height map and lights it from one source. Light vectors that do
  // not depend on the pixel are prepared once before the loop.
  void light(const Node& n, const Img& in, const SkIRect& r, Img* out) {
    const auto& p = n.params();
    auto alpha = [&](int x, int y) { return in.get(x, y)[3]; };
    SkColor4f color = SkColor4f::FromColor(p.lightColor);
    SkPoint3 location = mapPoint(p.location), target = mapPoint(p.target);
    SkPoint3 direction = mapVector(p.direction);
    direction.normalize();
    // Points from the light to its target.
    SkPoint3 spot{target.fX - location.fX, target.fY - location.fY, target.fZ - location.fZ};
    spot.normalize();
    float cosCutoff = std::cos(p.cutoffAngle * float(M_PI) / 180);
    bool specular = n.kind() == Node::Kind::kSpecularLighting;
    for (int y = r.fTop; y < r.fBottom; ++y)
      for (int x = r.fLeft; x < r.fRight; ++x) {
        // The surface normal from the alpha's Sobel gradients.
        float nx = -p.surfaceScale / 4 *
                   ((alpha(x + 1, y - 1) + 2 * alpha(x + 1, y) + alpha(x + 1, y + 1)) -
                    (alpha(x - 1, y - 1) + 2 * alpha(x - 1, y) + alpha(x - 1, y + 1)));
        // The weights on each side add up to 4, hence the division: when alpha is 1 in the whole
        // row below and 0 in the row above, ny is -surfaceScale.
        float ny = -p.surfaceScale / 4 *
                   ((alpha(x - 1, y + 1) + 2 * alpha(x, y + 1) + alpha(x + 1, y + 1)) -
                    (alpha(x - 1, y - 1) + 2 * alpha(x, y - 1) + alpha(x + 1, y - 1)));
        // Where alpha is flat, this is (0, 0, 1), facing the viewer.
        SkPoint3 normal{nx, ny, 1};
        normal.normalize();
        SkPoint3 l;
        SkColor4f c = color;
        if (p.light == Node::Light::kDistant) {
          l = direction;
        } else {
          // The surface rises with alpha, so an opaque pixel lies surfaceScale above a transparent
          // one.
          float z = p.surfaceScale * alpha(x, y);
          l = {location.fX - float(x), location.fY - float(y), location.fZ - z};
          l.normalize();
          if (p.light == Node::Light::kSpot) {
            // Negated because l points towards the light and spot away from it; 1 means the pixel
            // is on the beam's axis.
            float cosA = -(l.fX * spot.fX + l.fY * spot.fY + l.fZ * spot.fZ);
            // Outside the cone there is no light. Inside, a larger exponent narrows the bright
            // centre.
            float k = cosA < cosCutoff ? 0 : std::pow(std::fmax(cosA, 0.f), p.falloffExponent);
            c = {color.fR * k, color.fG * k, color.fB * k, 1};
          }
        }
        float* o = out->at(x, y);
        if (!specular) {
          // Brightness follows the cosine between normal and light; a surface turned away goes
          // negative and is clamped to black. The result is opaque.
          float k = p.lightConstant * (normal.fX * l.fX + normal.fY * l.fY + normal.fZ * l.fZ);
          o[0] = clamp01(k * c.fR), o[1] = clamp01(k * c.fG), o[2] = clamp01(k * c.fB), o[3] = 1;
        } else {
          // Halfway between the light and a viewer looking straight down the z axis.
          SkPoint3 h{l.fX, l.fY, l.fZ + 1};
          h.normalize();
          float dot = std::fmax(normal.fX * h.fX + normal.fY * h.fY + normal.fZ * h.fZ, 0.f);
          float k = p.lightConstant * std::pow(dot, p.shininess);
          float cr = clamp01(k * c.fR), cg = clamp01(k * c.fG), cb = clamp01(k * c.fB);
          // The strongest channel becomes the alpha, so unlit places are transparent. Channels
          // 0.8, 0.4 and 0 give alpha 0.8 and are stored as 0.64, 0.32 and 0.
          float a = std::max({cr, cg, cb});
          o[0] = cr * a, o[1] = cg * a, o[2] = cb * a, o[3] = a;
        }
      }
  }

  const gfx::FilterLayer& layer_;
  SkIRect limit_;
  // Upper limit for reaches and offsets, taken from limit_ so that parameters cannot inflate the
  // work images.
  int cap_;
  Img source_;
  // Compute holds references to input images while further nodes are added. A std::map does not
  // move its elements; a container that does would break this.
  std::map<const Node*, Img> memo_;
};

}  // namespace

namespace gfx {

// Blurs in place, rows first and then columns. The vector must hold width * height * 4 floats.
void BlurPlanes(std::vector<float>* rgba, int width, int height, float sigmaX, float sigmaY) {
  if (width <= 0 || height <= 0) return;
  blurAxis(rgba->data(), height, size_t(width) * 4, width, 4, sigmaX);
  blurAxis(rgba->data(), width, 4, height, width * 4, sigmaY);
}

}  // namespace gfx

SkIRect SkImageFilterNode::requiredInput(const SkIRect& output, const SkMatrix& layerMatrix) const {
  return required(this, output, layerMatrix, reachCap(output, 2));
}

bool SkImageFilterNode::run(const gfx::FilterLayer& layer, const SkIRect& output, gfx::FilterResult* result) const {
  // False means there is nothing to draw, and result is then left untouched.
  if (!layer.pixels || output.isEmpty()) return false;
  Evaluator eval(layer, output);
  // Refers to an image owned by the evaluator, which has to stay alive until the copy is done.
  const Img& img = eval.eval(this);
  SkIRect keep = intersection(img.bounds, output);
  if (keep.isEmpty()) return false;
  result->bounds = keep;
  result->pixels.assign(size_t(keep.width()) * size_t(keep.height()) * 4, 0);
  for (int y = keep.fTop; y < keep.fBottom; ++y) {
    uint8_t* row = result->pixels.data() + size_t(y - keep.fTop) * size_t(keep.width()) * 4;
    for (int x = keep.fLeft; x < keep.fRight; ++x) {
      const float* s = img.get(x, y);
      uint8_t* d = row + size_t(x - keep.fLeft) * 4;
      float a = clamp01(s[3]);
      // Colour is capped at alpha before rounding, so no byte exceeds the alpha byte: 0.7 at alpha
      // 0.5 becomes 128, the same as the alpha.
      auto to8 = [a](float v) { return uint8_t(std::lround(std::fmin(clamp01(v), a) * 255)); };
      d[0] = to8(s[2]), d[1] = to8(s[1]), d[2] = to8(s[0]), d[3] = uint8_t(std::lround(a * 255));
    }
  }
  return true;
}
