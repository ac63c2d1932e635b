#!/usr/bin/python3
"""Reference values for the image, detection, audio-convolution, complex and
handwriting-decoder layers, computed with numpy from the layers' definitions:
direct sums over windows and taps, the box arithmetic in single precision
where the layers fix it, and exact emulations of the 8-bit products.

Usage: gen_layer_vectors.py OUT (the build writes OUT into its own tree).
One case a line, as gen_vectors.py writes them:
  <kind> <case> <name>:<count> <values...> ...
"""
import ctypes
import ctypes.util
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_vectors import f32, rand32, record, sigmoid, softmax_rows  # noqa: E402

F = np.float32
EPS = F(1.1920929e-7)


def act(name, v):
    return {"none": lambda a: a, "relu": lambda a: np.maximum(a, 0), "tanh": np.tanh,
            "sigmoid": sigmoid}[name](v)


# The model file's activation codes.
ACT_CODE = {"none": 0, "sigmoid": 1, "relu": 2, "tanh": 3}


# --- image convolution ------------------------------------------------------

def conv_out(n, k, p, s, d):
    # The division truncates toward zero, as the layers' integer division.
    return math.trunc((n + 2 * p - d * (k - 1) - 1) / s) + 1


def windows(x, kh, kw, ph, pw, sh, sw, dh, dw):
    """Per image the window values: [N, OH, OW, C, kh, kw], zeros outside."""
    N, C, H, W = x.shape
    OH, OW = conv_out(H, kh, ph, sh, dh), conv_out(W, kw, pw, sw, dw)
    out = np.zeros((N, OH, OW, C, kh, kw), dtype=x.dtype)
    for oh in range(OH):
        for ow in range(OW):
            for i in range(kh):
                yy = oh * sh - ph + i * dh
                if not 0 <= yy < H:
                    continue
                for j in range(kw):
                    xx = ow * sw - pw + j * dw
                    if 0 <= xx < W:
                        out[:, oh, ow, :, i, j] = x[:, :, yy, xx]
    return out


def int8_rows(v):
    """The engine's per-row quantisation in single precision: levels and the
    row's scale 1/u."""
    m = F(max(F(np.max(np.abs(v))) if v.size else F(0), EPS))
    u = F(F(127) / m)
    q = np.array([int(F(F(a * u) + (F(-0.5) if a < 0 else F(0.5)))) for a in v.astype(F)],
                 dtype=np.int64)
    return q, F(F(1) / u)


def image_conv_ref(x, w, b, G, kh, kw, ph, pw, sh, sw, dh, dw, int8=None):
    N, C, H, W = x.shape
    K = w.shape[0]
    Cg, Kg = C // G, K // G
    win = windows(x, kh, kw, ph, pw, sh, sw, dh, dw)
    OH, OW = win.shape[1], win.shape[2]
    y = np.zeros((N, K, OH, OW))
    for n in range(N):
        for g in range(G):
            block = win[n, :, :, g * Cg:(g + 1) * Cg].reshape(OH * OW, Cg * kh * kw)
            for k in range(g * Kg, (g + 1) * Kg):
                if int8 is None:
                    y[n, k] = (block @ w[k]).reshape(OH, OW)
                    continue
                q, scale = int8
                for p in range(OH * OW):
                    qa, sa = int8_rows(block[p].astype(F))
                    acc = int(np.dot(q[k], qa))
                    y[n, k, p // OW, p % OW] = F(F(F(acc) * scale[k]) * sa)
            if b is not None:
                y[n, g * Kg:(g + 1) * Kg] += b[g * Kg:(g + 1) * Kg, None, None]
    return y


def image_conv_cases(rng):
    lines = []
    # name, N, C, H, W, K, G, kh, kw, ph, pw, sh, sw, dh, dw, bias, act, int8, path
    # path: 0 run_gemm, 1 run_gemm_pad, 2 run_depthwise_3x3
    for spec in (("pointwise", 2, 3, 4, 5, 4, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, "none", 0, 0),
                 ("padded_3x3_relu", 1, 3, 5, 6, 5, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1, "relu", 0, 1),
                 ("groups_stride_2", 2, 4, 7, 6, 6, 2, 3, 3, 1, 0, 2, 2, 1, 1, 1, "none", 0, 1),
                 ("dilation_2", 1, 2, 7, 7, 3, 1, 3, 3, 2, 1, 1, 1, 2, 2, 0, "tanh", 0, 0),
                 ("dilation_groups", 1, 4, 6, 8, 4, 2, 2, 3, 0, 2, 1, 2, 2, 1, 1, "none", 0, 0),
                 ("depthwise", 2, 3, 5, 7, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, "none", 0, 2),
                 ("depthwise_unpadded", 1, 4, 4, 9, 4, 4, 3, 3, 0, 0, 1, 1, 1, 1, 0, "none", 0, 2),
                 ("depthwise_stride_2", 1, 3, 6, 6, 3, 3, 3, 3, 1, 1, 2, 2, 1, 1, 1, "none", 0, 1),
                 ("window_past_padding", 1, 2, 2, 2, 2, 1, 3, 3, 0, 0, 2, 2, 1, 1, 0, "none", 0, 1),
                 ("int8_padded", 1, 3, 5, 5, 4, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1, "none", 1, 1),
                 ("int8_depthwise", 1, 2, 4, 5, 2, 2, 3, 3, 1, 1, 1, 1, 1, 1, 0, "none", 1, 1),
                 ("int8_groups_dilated", 1, 4, 6, 6, 4, 2, 3, 3, 2, 2, 1, 1, 2, 2, 1, "relu", 1,
                  0)):
        (name, N, C, H, W, K, G, kh, kw, ph, pw, sh, sw, dh, dw, has_b, a, is_int8, path) = spec
        x = rand32(rng, (N, C, H, W))
        P = C // G * kh * kw
        b = rand32(rng, K, 0.5) if has_b else None
        extra = {}
        if is_int8:
            wf = rng.normal(0, 0.5, (K, P))
            scale = np.array([F(np.max(np.abs(r)) / 127) for r in wf], dtype=F)
            q = np.array([[int(round(v / s)) for v, s in zip(r, [sc] * P)]
                          for r, sc in zip(wf, scale)], dtype=np.int64)
            w = q.astype(np.float64)
            y = image_conv_ref(x, w, b, G, kh, kw, ph, pw, sh, sw, dh, dw, int8=(q, scale))
            extra = dict(w_int8=q, w_scale=scale)
        else:
            w = rand32(rng, (K, P), 0.5)
            y = image_conv_ref(x, w, b, G, kh, kw, ph, pw, sh, sw, dh, dw)
        y = act(a, y)
        if b is None:
            b = np.zeros(0)
        lines.append(record("image_conv", name, N=N, C=C, H=H, W=W, K=K, G=G, kh=kh, kw=kw,
                            ph=ph, pw=pw, sh=sh, sw=sw, dh=dh, dw=dw, act=ACT_CODE[a],
                            int8=is_int8, path=path, x=x, w=w, b=b, y=y, y_dims=y.shape,
                            **extra))
    return lines


def conv_transpose_cases(rng):
    """y[co][sh·ty − ph + r·dh][sw·tx − pw + s·dw] += w[ci][co][r][s]·x[ci][ty][tx];
    the last oph rows and opw columns take no taps, only the bias."""
    lines = []
    for (name, N, Ci, H, W, Co, kh, kw, sh, sw, ph, pw, oph, opw, dh, dw, has_b) in (
            ("stride_2_pad_1", 1, 2, 2, 2, 3, 3, 3, 2, 2, 1, 1, 0, 0, 1, 1, 1),
            ("output_padding", 2, 2, 2, 3, 2, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1),
            ("pointwise", 1, 3, 3, 4, 2, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1),
            ("rectangular_dilated", 1, 2, 3, 3, 2, 2, 3, 1, 2, 0, 1, 0, 0, 2, 3, 0)):
        x = rand32(rng, (N, Ci, H, W))
        w = rand32(rng, (Ci, Co, kh, kw), 0.5)
        b = rand32(rng, Co, 0.5) if has_b else np.zeros(0)
        OH = (H - 1) * sh - 2 * ph + (kh - 1) * dh + 1 + oph
        OW = (W - 1) * sw - 2 * pw + (kw - 1) * dw + 1 + opw
        y = np.zeros((N, Co, OH, OW))
        for n in range(N):
            for ci in range(Ci):
                for co in range(Co):
                    for r in range(kh):
                        for s in range(kw):
                            for ty in range(H):
                                for tx in range(W):
                                    oy, ox = sh * ty - ph + r * dh, sw * tx - pw + s * dw
                                    if 0 <= oy < OH - oph and 0 <= ox < OW - opw:
                                        y[n, co, oy, ox] += w[ci, co, r, s] * x[n, ci, ty, tx]
        if has_b:
            y += b[None, :, None, None]
        lines.append(record("image_conv_transpose", name, N=N, Ci=Ci, H=H, W=W, Co=Co, kh=kh,
                            kw=kw, sh=sh, sw=sw, ph=ph, pw=pw, oph=oph, opw=opw, dh=dh, dw=dw,
                            x=x, w=w.reshape(Ci, Co * kh * kw), b=b, y=y, y_dims=y.shape))
    return lines


# --- padding, pooling, interpolation and normalisation ------------------------

def same_pad(n, k, s):
    total = max(((n + s - 1) // s - 1) * s + k - n, 0)
    return total // 2, total - total // 2


def image_pad_cases(rng):
    lines = []
    for name, dims, attrs, mode, a in (
            ("same_h5", (1, 2, 5, 4), dict(filter_height=3, stride_height=2), "zero", "none"),
            ("same_h6", (1, 1, 6, 3), dict(filter_height=3, stride_height=2, filter_width=2,
                                           stride_width=1), "zero", "none"),
            ("same_h4_kernel_1", (2, 1, 4, 2), dict(filter_height=1, stride_height=2), "zero",
             "none"),
            ("explicit_h10", (1, 2, 10, 3), dict(padding="explicit", alignment=4), "zero", "none"),
            ("explicit_h12", (1, 1, 12, 2), dict(padding="explicit", alignment=4), "zero", "none"),
            ("explicit4d_replicate", (2, 2, 3, 4),
             dict(padding="explicit4d", padding_top=1, padding_bottom=2, padding_left=0,
                  padding_right=3), "replicate", "none"),
            ("same_replicate_tanh", (1, 2, 5, 5),
             dict(filter_height=3, stride_height=2, filter_width=4, stride_width=3), "replicate",
             "tanh"),
            ("explicit4d_zero_relu", (1, 1, 2, 2),
             dict(padding="explicit4d", padding_top=2, padding_bottom=0, padding_left=1,
                  padding_right=1), "zero", "relu")):
        x = rand32(rng, dims)
        N, C, H, W = dims
        rule = attrs.get("padding", "same")
        if rule == "same":
            top, bottom = same_pad(H, attrs.get("filter_height", 1), attrs.get("stride_height", 1))
            left, right = same_pad(W, attrs.get("filter_width", 1), attrs.get("stride_width", 1))
        elif rule == "explicit":
            al = attrs["alignment"]
            top, bottom, left, right = 0, (H + al - 1) // al * al - H, 0, 0
        else:
            top, bottom = attrs["padding_top"], attrs["padding_bottom"]
            left, right = attrs["padding_left"], attrs["padding_right"]
        y = np.pad(x, ((0, 0), (0, 0), (top, bottom), (left, right)),
                   mode="edge" if mode == "replicate" else "constant")
        ints = dict(filter_height=1, filter_width=1, stride_height=1, stride_width=1,
                    alignment=1, padding_top=0, padding_bottom=0, padding_left=0, padding_right=0)
        ints.update({k: v for k, v in attrs.items() if k != "padding"})
        lines.append(record("image_pad", name, x=x, x_dims=dims, y=act(a, y), y_dims=y.shape,
                            rule=["same", "explicit", "explicit4d"].index(rule),
                            replicate=int(mode == "replicate"), act=ACT_CODE[a], **ints))
    return lines


def pool_ref(x, wh, ww, ph, pw, sh, sw, kind):
    N, C, H, W = x.shape
    OH = int(math.ceil((H + 2 * ph - wh) / sh)) + 1
    OW = int(math.ceil((W + 2 * pw - ww) / sw)) + 1
    y = np.zeros((N, C, OH, OW))
    for oh in range(OH):
        for ow in range(OW):
            r0, c0 = oh * sh - ph, ow * sw - pw
            r1, c1 = min(r0 + wh, H), min(c0 + ww, W)
            rs, cs = max(r0, 0), max(c0, 0)
            if rs >= r1 or cs >= c1:
                # A maximum over nothing keeps its start, the lowest finite
                # float; an average over nothing is taken as 0.
                if kind == "max":
                    y[:, :, oh, ow] = float(np.finfo(np.float32).min)
                continue
            block = x[:, :, rs:r1, cs:c1]
            if kind == "max":
                y[:, :, oh, ow] = block.max(axis=(2, 3))
            else:
                y[:, :, oh, ow] = block.sum(axis=(2, 3)) / ((r1 - r0) * (c1 - c0))
    return y


def image_pool_cases(rng):
    lines = []
    for (name, dims, wh, ww, ph, pw, sh, sw, kind, glob) in (
            ("avg_h5_last_window", (1, 2, 5, 4), 2, 2, 0, 0, 2, 2, "avg", 0),
            ("avg_h4_padding", (1, 1, 4, 4), 3, 3, 1, 1, 1, 1, "avg", 0),
            ("max_padding", (2, 2, 5, 5), 3, 2, 1, 1, 2, 2, "max", 0),
            ("global_avg", (2, 3, 3, 4), 1, 1, 0, 0, 1, 1, "avg", 1),
            ("max_1x2_even", (1, 2, 3, 6), 1, 2, 0, 0, 1, 2, "max", 0),
            ("max_1x2_odd", (1, 2, 3, 5), 1, 2, 0, 0, 1, 2, "max", 0),
            ("window_without_input", (1, 1, 3, 3), 2, 2, 2, 2, 3, 3, "avg", 0),
            ("max_window_without_input", (1, 1, 3, 3), 2, 2, 2, 2, 3, 3, "max", 0)):
        x = rand32(rng, dims)
        if glob:
            wh, ww = dims[2], dims[3]
        y = pool_ref(x, wh, ww, ph, pw, sh, sw, kind)
        lines.append(record("image_pool", name, x=x, x_dims=dims, y=y, y_dims=y.shape,
                            win_h=wh, win_w=ww, pad_h=ph, pad_w=pw, stride_h=sh, stride_w=sw,
                            max=int(kind == "max"), global_pooling=glob))
    return lines


def interpolate_cases(rng):
    lines = []
    for name, dims, factors in (("nearest_2_h3", (1, 2, 3, 2), [2.0]),
                                ("nearest_half_h5", (1, 1, 5, 4), [0.5]),
                                ("nearest_2_3", (1, 1, 2, 2), [2.0, 3.0]),
                                ("nearest_1_5", (2, 1, 3, 3), [1.5, 0.75])):
        x = rand32(rng, dims)
        fh = F(factors[0])
        fw = F(factors[1] if len(factors) > 1 else factors[0])
        OH, OW = int(np.floor(F(dims[2]) * fh)), int(np.floor(F(dims[3]) * fw))
        rh, rw = F(F(1) / fh), F(F(1) / fw)
        rows = [min(int(np.floor(F(i) * rh)), dims[2] - 1) for i in range(OH)]
        cols = [min(int(np.floor(F(j) * rw)), dims[3] - 1) for j in range(OW)]
        y = x[:, :, rows][:, :, :, cols]
        lines.append(record("interpolate", name, linear=0, factors=factors, x=x, x_dims=dims,
                            y=y, y_dims=y.shape))
    for name, dims, f in (("linear_2_t2", (2, 3), 2.0), ("linear_third", (7, 2), 0.4),
                          ("linear_2_5", (3, 4), 2.5)):
        x = rand32(rng, dims)
        T = dims[0]
        ff = F(f)
        OT = int(np.floor(F(T) * ff))
        r = F(F(1) / ff)
        y = np.zeros((OT, dims[1]))
        for i in range(OT):
            src = max(F(F(F(i) + F(0.5)) * r) - F(0.5), F(0))
            i0 = int(src)
            lam = F(src - F(i0))
            i1 = i0 + 1 if i0 < T - 1 else i0
            y[i] = (x[i1].astype(F) * lam).astype(F) + (x[i0].astype(F) * F(F(1) - lam)).astype(F)
        lines.append(record("interpolate", name, linear=1, factors=[f], x=x, x_dims=dims, y=y,
                            y_dims=y.shape))
    return lines


def norm_cases(rng):
    lines = []
    for name, dims, kind, a in (("norm_1c11", (2, 3, 2, 4), 0, "none"),
                                ("norm_1chw", (2, 2, 3, 2), 1, "none"),
                                ("norm_1c1w", (2, 3, 2, 5), 2, "relu"),
                                ("norm_1c11_one_pixel", (3, 4, 1, 1), 0, "sigmoid")):
        x = rand32(rng, dims)
        N, C, H, W = dims
        count = [C, C * H * W, C * W][kind]
        g, b = rand32(rng, count), rand32(rng, count)
        if kind == 0:
            y = x * g[None, :, None, None] + b[None, :, None, None]
        elif kind == 1:
            y = x * g.reshape(1, C, H, W) + b.reshape(1, C, H, W)
        else:
            y = x * g.reshape(1, C, 1, W) + b.reshape(1, C, 1, W)
        lines.append(record("image_bat_norm", name, norm_type=kind, act=ACT_CODE[a], x=x,
                            x_dims=dims, g=g, b=b, y=act(a, y)))
    for name, dims, eps in (("rows_6_columns", (5, 6), 1e-5), ("images", (2, 3, 2, 3), 0.5),
                            ("single_row", (1, 7), 1e-5)):
        x = rand32(rng, dims, 2.0)
        flat = x.reshape(-1, dims[-1])
        m = flat.mean(axis=0)
        v = ((flat - m) ** 2).mean(axis=0)
        y = (flat - m) / np.sqrt(v + f32(eps))
        lines.append(record("instance_norm", name, epsilon=eps, x=x, x_dims=dims, y=y))
    return lines


# --- detection ---------------------------------------------------------------

def roundf(v):
    v = float(v)
    return F(math.copysign(math.floor(abs(v) + 0.5), v))


def clip(v, m):
    v = m if v > m else v
    return F(0) if v < 0 else v


def make_anchors(stride, ratios, scales):
    b = F(F(stride - 1) + F(1))
    c = F(F(0) + F(F(b - F(1)) * F(0.5)))
    area = F(b * b)
    out = []
    for r in ratios:
        rw = roundf(np.sqrt(np.floor(F(area / F(r)))).astype(F))
        rh = roundf(F(rw * F(r)))
        for s in scales:
            hx = F(F(F(rw * F(s)) - F(1)) * F(0.5))
            hy = F(F(F(rh * F(s)) - F(1)) * F(0.5))
            out.append((F(c - hx), F(c - hy), F(hx + c), F(hy + c)))
    return out


def decode(x1, y1, x2, y2, d, xmax, ymax):
    w = F(F(x2 - x1) + F(1))
    h = F(F(y2 - y1) + F(1))
    cx = F(F(w * F(0.5)) + x1)
    cy = F(F(h * F(0.5)) + y1)
    pcx = F(F(d[0] * w) + cx)
    pcy = F(F(d[1] * h) + cy)
    pw = F(F(np.exp(F(d[2]))) * w)
    ph = F(F(np.exp(F(d[3]))) * h)
    return (clip(F(pcx - F(pw * F(0.5))), xmax), clip(F(pcy - F(ph * F(0.5))), ymax),
            clip(F(pcx + F(pw * F(0.5))), xmax), clip(F(pcy + F(ph * F(0.5))), ymax))


def nms(boxes, thresh, limit):
    area = [F(F(F(b[2] - b[0]) + 1) * F(F(b[3] - b[1]) + 1)) for b in boxes]
    gone = [False] * len(boxes)
    kept = []
    for j in range(len(boxes)):
        if gone[j]:
            continue
        kept.append(j)
        if limit is not None and len(kept) >= limit:
            break
        a = boxes[j]
        for l in range(j + 1, len(boxes)):
            if gone[l]:
                continue
            b = boxes[l]
            ow = max(F(F(min(a[2], b[2]) - max(a[0], b[0])) + 1), F(0))
            oh = max(F(F(min(a[3], b[3]) - max(a[1], b[1])) + 1), F(0))
            inter = F(ow * oh)
            if F(inter / F(F(area[l] + area[j]) - inter)) > F(thresh):
                gone[l] = True
    return kept


def proposal_ref(score, bbox, info, stride, ratios, scales, pre, post, thresh, min_size):
    anchors = make_anchors(stride, ratios, scales)
    A = len(anchors)
    H, W = score.shape[2], score.shape[3]
    m = F(F(min_size) * F(info[2]))
    xmax, ymax = F(F(info[1]) - 1), F(F(info[0]) - 1)
    boxes, cand, keys = {}, [], {}
    for a in range(A):
        for y in range(H):
            for x in range(W):
                i = (a * H + y) * W + x
                sx, sy = F(x * stride), F(y * stride)
                an = anchors[a]
                d = [F(bbox[0, 4 * a + t, y, x]) for t in range(4)]
                box = decode(F(an[0] + sx), F(an[1] + sy), F(sx + an[2]), F(sy + an[3]), d, xmax,
                             ymax)
                boxes[i] = box
                if F(F(box[2] - box[0]) + 1) >= m and F(F(box[3] - box[1]) + 1) >= m:
                    cand.append(i)
                    keys[i] = score[0, A + a, y, x]
    cand.sort(key=lambda i: -keys[i])
    best = [boxes[i] for i in cand[:min(pre, len(cand))]]
    kept = nms(best, thresh, post)
    return np.array([[0.0] + [float(v) for v in best[k]] for k in kept]).reshape(-1, 5), anchors


def detection_cases(rng):
    lines = []
    assert make_anchors(16, [0.5], [8]) == [(-84, -40, 99, 55)]
    for (name, N, H, W, stride, ratios, scales, pre, post, thresh, min_size, info, zero) in (
            ("decode_and_suppress", 2, 3, 4, 16, [0.5, 1.0, 2.0], [4.0, 8.0], 20, 8, 0.7, 16,
             [100.0, 120.0, 1.5], 0),
            ("anchor_example", 1, 4, 7, 16, [0.5], [8.0], 50, 50, 1.0, 0, [1000.0, 1000.0, 1.0],
             1),
            ("post_one", 1, 2, 3, 8, [1.0], [2.0, 4.0], 100, 1, 0.5, 0, [40.0, 50.0, 1.0], 0),
            ("pre_above_candidates", 1, 2, 2, 8, [1.0, 2.0], [2.0], 1000, 100, 0.3, 0,
             [30.0, 30.0, 1.0], 0),
            ("no_candidate", 1, 2, 2, 16, [1.0], [1.0], 10, 10, 0.5, 100, [64.0, 64.0, 1.0], 0)):
        A = len(ratios) * len(scales)
        score = rand32(rng, (N, 2 * A, H, W))
        bbox = np.zeros((N, 4 * A, H, W)) if zero else rand32(rng, (N, 4 * A, H, W), 0.3)
        y, _ = proposal_ref(score, bbox, info, stride, ratios, scales, pre, post, thresh,
                            min_size)
        lines.append(record("proposal", name, stride=stride, ratios=ratios, scales=scales,
                            pre=pre, post=post, thresh=thresh, min_size=min_size, info=info,
                            score=score, score_dims=score.shape, bbox=bbox,
                            bbox_dims=bbox.shape, y=y, y_dims=y.shape))
    # Two boxes that only touch: the second is moved left until its x1 is the
    # first one's x2, and the default threshold 0 suppresses it.
    score = np.array([0.0, 0.0, 0.9, 0.8]).reshape(1, 2, 1, 2)
    bbox = np.zeros((1, 4, 1, 2))
    bbox[0, 0, 0, 1] = -1.0 / 16
    y, _ = proposal_ref(score, bbox, [100, 100, 1], 16, [1.0], [1.0], 10, 10, 0.0, 0)
    assert y.shape == (1, 5)
    lines.append(record("proposal", "touching", stride=16, ratios=[1.0], scales=[1.0], pre=10,
                        post=10, thresh=0.0, min_size=0, info=[100, 100, 1], score=score,
                        score_dims=score.shape, bbox=bbox, bbox_dims=bbox.shape, y=y,
                        y_dims=y.shape))

    # Position-sensitive pooling.
    for name, dims, G, scale, rois in (
            ("grid_2", (1, 8, 6, 7), 2, 0.5,
             [[0, 1, 2, 9, 10], [0, 0, 0, 13, 11], [0, 4.4, 3.6, 6.2, 8.9]]),
            ("single_pixel", (1, 3, 8, 8), 1, 1.0, [[0, 5, 5, 5, 5], [0, 2.5, -2.5, 2.5, 7]]),
            ("outside_and_flat", (1, 4, 5, 5), 2, 1.0, [[0, 20, 20, 30, 30], [0, 3, 3, 1, 1]]),
            ("no_region", (1, 4, 3, 3), 1, 1.0, [])):
        x = rand32(rng, dims)
        C, H, W = dims[1], dims[2], dims[3]
        out_dim = C // (G * G)
        R = len(rois)
        y = np.zeros((R, out_dim, G, G))
        g = F(G)
        for r, roi in enumerate(rois):
            x1, y1, x2, y2 = (roundf(F(v)) for v in roi[1:])
            s = F(scale)
            sw_, sh_ = F(x1 * s), F(y1 * s)
            ew, eh = F((float(x2) + 1) * float(s)), F((float(y2) + 1) * float(s))
            rw, rh = max(F(ew - sw_), F(0.1)), max(F(eh - sh_), F(0.1))
            bw, bh = F(rw / g), F(rh / g)
            for c in range(out_dim):
                for ph in range(G):
                    for pw in range(G):
                        hs = min(max(int(np.floor(F(F(F(ph) * bh) + sh_))), 0), H)
                        he = min(max(int(np.ceil(F(F(F(ph + 1) * bh) + sh_))), 0), H)
                        ws = min(max(int(np.floor(F(F(F(pw) * bw) + sw_))), 0), W)
                        we = min(max(int(np.ceil(F(F(F(pw + 1) * bw) + sw_))), 0), W)
                        if he <= hs or we <= ws:
                            continue
                        k = (c * G + ph) * G + pw
                        y[r, c, ph, pw] = x[0, k, hs:he, ws:we].sum() / ((he - hs) * (we - ws))
        lines.append(record("psroi_pool", name, G=G, output_dim=out_dim, scale=scale, x=x,
                            x_dims=dims, rois=np.array(rois).ravel(), R=R, y=y))

    # Boxes restored per class and suppressed per class.
    for (name, R, K, bg, means, stds, info, low) in (
            ("one_class", 7, 2, 1, [], [], [60.0, 80.0, 2.0], 0),
            ("two_classes_normalised", 8, 3, 1, [0, 0, 0, 0], [0.1, 0.1, 0.2, 0.2],
             [50.0, 70.0, 1.0], 0),
            ("no_background", 5, 3, 0, [], [], [40.0, 40.0, 0.5], 0),
            ("no_detection", 4, 3, 1, [], [], [40.0, 40.0, 1.0], 1),
            ("no_detection_one_class", 3, 2, 1, [], [], [40.0, 40.0, 1.0], 1)):
        Fc = K - bg
        bbox = rand32(rng, (R, 4 * K), 0.4)
        score = np.abs(rand32(rng, (R, Fc + 1), 0.5))
        if low:
            score[:] = 0.05
        props = np.zeros((R, 5))
        for j in range(R):
            x1, y1 = rng.uniform(0, 30), rng.uniform(0, 20)
            props[j] = [0, x1, y1, x1 + rng.uniform(5, 30), y1 + rng.uniform(5, 25)]
        props = props.astype(F).astype(np.float64)
        deltas = bbox.copy()
        if means:
            deltas = (deltas.reshape(R, K, 4).astype(F) * np.array(stds, dtype=F) +
                      np.array(means, dtype=F)).astype(F).reshape(R, 4 * K)
        xmax, ymax, inv = F(F(info[1]) - 1), F(F(info[0]) - 1), F(F(1) / F(info[2]))
        rows = []
        for k in range(Fc):
            grp = k + bg
            cand = []
            for j in range(R):
                s = F(score[j, k + 1])
                if s <= F(0.05):
                    continue
                p = [F(v) for v in props[j]]
                cand.append((decode(p[1], p[2], p[3], p[4],
                                    [F(v) for v in deltas[j, 4 * grp:4 * grp + 4]], xmax, ymax),
                             s))
            cand.sort(key=lambda c: -c[1])
            for i in nms([c[0] for c in cand], 0.3, None):
                b, s = cand[i]
                row = [F(b[0] * inv), F(b[1] * inv), F(b[2] * inv), F(b[3] * inv), s]
                rows.append(row if Fc == 1 else row + [k + 1])
        if not rows:
            rows = [[0, 0, 0, 0, -1] if Fc == 1 else [0, 0, 0, 0, -1, -1]]
        y = np.array(rows, dtype=np.float64)
        lines.append(record("restore_nms", name, R=R, K=K, has_background=bg, means=means,
                            stds=stds, info=info, bbox=bbox, deltas=deltas, score=score,
                            props=props, y=y, y_dims=y.shape))
    return lines


# --- audio convolution -----------------------------------------------------------

def audio_conv_ref(x, w, b, G, kernel, fbank, delta, context, starts=None, int8=None):
    Fg = fbank // G
    num = Fg - kernel + 2
    if starts is None:
        starts = [g * Fg for g in range(G)]
        starts[-1] = (G - 1) * Fg - 1
    T, width = x.shape
    Og = w.shape[0] // G
    P = kernel * context * delta
    y = np.zeros((T, G * Og))
    for g in range(G):
        for t in range(T):
            best = None
            for k in range(starts[g], starts[g] + num):
                e = np.zeros(P)
                for l in range(kernel):
                    for m in range(context):
                        for o in range(delta):
                            col = fbank * (delta * m + o) + k + l
                            if 0 <= col < width:
                                e[context * delta * l + delta * m + o] = x[t, col]
                if int8 is None:
                    z = w[g * Og:(g + 1) * Og] @ e
                else:
                    q, scale = int8
                    qa, sa = int8_rows(e.astype(F))
                    z = np.array([F(F(F(int(np.dot(q[g * Og + f], qa))) * sa) * scale[g * Og + f])
                                  for f in range(Og)], dtype=np.float64)
                if b is not None:
                    z = (z.astype(F) + b[g].astype(F)).astype(F)
                best = z if best is None else np.maximum(best, z)
            for f in range(Og):
                y[t, f * G + g] = best[f]
    return y


def audio_conv_cases(rng):
    lines = []
    for (name, T, G, kernel, fbank, delta, context, Og, starts, has_b, a, is_int8) in (
            ("two_bands_40_bins", 3, 2, 5, 40, 1, 1, 3, None, 1, "none", 0),
            ("context_and_deltas", 2, 2, 3, 8, 2, 3, 2, None, 1, "relu", 0),
            ("single_band_pool_3", 2, 1, 4, 5, 1, 2, 2, None, 0, "none", 0),
            ("kernel_fills_band", 2, 3, 5, 12, 1, 1, 2, None, 1, "none", 0),
            ("explicit_starts", 2, 2, 2, 6, 1, 2, 2, [1, 3], 1, "tanh", 0),
            ("int8_weights", 3, 2, 3, 10, 1, 2, 3, None, 1, "none", 1)):
        P = kernel * context * delta
        x = rand32(rng, (T, fbank * context * delta))
        b = rand32(rng, (G, Og), 0.3) if has_b else None
        extra = {}
        if is_int8:
            wf = rng.normal(0, 0.5, (G * Og, P))
            scale = np.array([F(np.max(np.abs(r)) / 127) for r in wf], dtype=F)
            q = np.array([[int(round(v / s)) for v in r] for r, s in zip(wf, scale)])
            w = q.astype(np.float64)
            y = audio_conv_ref(x, w, b, G, kernel, fbank, delta, context, starts, (q, scale))
            extra = dict(w_int8=q, w_scale=scale)
        else:
            w = rand32(rng, (G * Og, P), 0.5)
            y = audio_conv_ref(x, w, b, G, kernel, fbank, delta, context, starts)
        lines.append(record("audio_conv", name, T=T, group=G, kernel=kernel, fbank=fbank,
                            delta=delta, context=context, Og=Og,
                            conv_start=starts if starts else [], act=ACT_CODE[a], x=x, w=w,
                            b=b if b is not None else np.zeros(0), y=act(a, y), **extra))
    return lines


# --- complex layers and direction of arrival ---------------------------------------

def crand(rng, shape, scale=1.0):
    return rand32(rng, shape, scale) + 1j * rand32(rng, shape, scale)


def interleave(c):
    c = np.asarray(c)
    out = np.empty(c.shape + (2,))
    out[..., 0], out[..., 1] = c.real, c.imag
    return out


def dsp_round(values, levels):
    """The 8- or 16-bit level rounding of a group of complex values, in single
    precision: m the largest part, v -> trunc(v·levels/m)·(m/levels)."""
    parts = np.concatenate([values.real, values.imag]).astype(F)
    m = max(F(np.max(np.abs(parts))), EPS)
    up, down = F(F(levels) / m), F(m / F(levels))
    r = lambda v: F(F(np.trunc(F(F(v) * up))) * down)
    return np.array([complex(r(v.real), r(v.imag)) for v in values])


def complex_cases(rng):
    lines = []
    x = crand(rng, (3, 4))
    x[0, 0] = 0
    x[1, 2] = 1e30 + 1e30j
    y = np.hypot((x.real.astype(F) + F(1e-6)).astype(F), x.imag)
    lines.append(record("complex_abs", "with_zero", x=interleave(x), x_dims=x.shape, y=y))

    for name, xdims, n, out, has_b, dsp in (("rank_2", (3, 5), 5, 4, 1, 0),
                                            ("rank_4_last_dim", (2, 3, 1, 4), 4, 3, 0, 0),
                                            ("rank_4_flattened", (2, 2, 1, 3), 6, 2, 1, 0),
                                            ("dsp_mock", (4, 6), 6, 3, 1, 1)):
        x = crand(rng, xdims)
        w = crand(rng, (n, out), 0.5)
        b = crand(rng, (1, out), 0.3) if has_b else None
        xr = x.reshape(-1, n)
        wr = w
        if dsp:
            wr = np.stack([dsp_round(w[:, o], 127) for o in range(out)], axis=1)
            xr = np.stack([dsp_round(row, 32767) for row in xr])
        y = xr @ wr
        if has_b:
            y = y + b
        lines.append(record("complex_full", name, x=interleave(x), x_dims=xdims, n=n, out=out,
                            dsp_mock=dsp, w=interleave(w),
                            bias=interleave(b if has_b else np.zeros(0)), y=interleave(y),
                            y_dims=y.shape, x_after=interleave(xr)))
    # 8-bit complex weights: the input rows quantised per row to 127 levels,
    # rounding half away from zero.
    M, n, out = 3, 5, 4
    x = crand(rng, (M, n))
    wq = rng.integers(-127, 128, (n, out, 2))
    wscale = np.abs(rand32(rng, out, 0.02)) + 0.001
    y = np.zeros((M, out), dtype=complex)
    for i in range(M):
        parts = np.concatenate([x[i].real, x[i].imag]).astype(F)
        m = max(F(np.max(np.abs(parts))), EPS)
        q = F(F(127) / m)
        lv = lambda v: int(np.trunc(F(F(v) * q + F(0.5)) if v >= 0 else F(F(v) * q - F(0.5))))
        qr = np.array([lv(v) for v in x[i].real.astype(F)])
        qi = np.array([lv(v) for v in x[i].imag.astype(F)])
        factor = F(F(1) / q)
        for o in range(out):
            re = int(qr @ wq[:, o, 0] - qi @ wq[:, o, 1])
            im = int(qr @ wq[:, o, 1] + qi @ wq[:, o, 0])
            y[i, o] = complex(F(F(F(re) * factor) * F(wscale[o])),
                              F(F(F(im) * factor) * F(wscale[o])))
    lines.append(record("complex_full_int8", "column_scales", x=interleave(x), M=M, n=n, out=out,
                        wq=wq, wscale=wscale, y=interleave(y)))

    frames, Fb, G = 3, 4, 6
    x = crand(rng, (2 * frames, Fb))
    w = crand(rng, (2, G))
    y = np.zeros_like(x)
    for j in range(frames):
        x0, x1 = x[2 * j], x[2 * j + 1]
        y[2 * j] = x0 * w[0, :Fb] + x1 * w[1, :Fb]
        y[2 * j + 1] = x0 * w[1, :Fb] + x1 * w[0, :Fb]
    lines.append(record("complex_linear", "fix_beam", x=interleave(x), x_dims=x.shape,
                        w=interleave(w), w_dims=w.shape, y=interleave(y)))

    # Complex image convolution by both paths.
    for (name, N, C, H, W, K, G, kh, kw, ph, pw, sh, sw, dh, dw, has_b, dsp, fast) in (
            ("direct", 2, 2, 4, 5, 3, 1, 3, 3, 1, 0, 1, 1, 1, 1, 1, 0, 1),
            ("direct_as_gemm", 2, 2, 4, 5, 3, 1, 3, 3, 1, 0, 1, 1, 1, 1, 1, 0, 0),
            ("direct_padding_2", 1, 2, 3, 4, 2, 1, 3, 3, 2, 0, 1, 1, 1, 1, 0, 0, 1),
            ("pointwise", 1, 3, 2, 3, 2, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1),
            ("pointwise_dilated", 1, 3, 2, 3, 2, 1, 1, 1, 0, 0, 1, 1, 2, 2, 1, 0, 1),
            ("groups_strided", 1, 4, 5, 5, 4, 2, 2, 3, 1, 1, 2, 1, 1, 2, 1, 0, 1),
            ("taps_past_image", 1, 1, 3, 3, 2, 1, 4, 4, 0, 0, 2, 2, 1, 1, 0, 0, 1),
            ("dsp_mock", 1, 2, 4, 4, 2, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1)):
        x = crand(rng, (N, C, H, W))
        Kg = C // G * kh * kw
        w = crand(rng, (K, Kg), 0.5)
        b = crand(rng, K, 0.3) if has_b else None
        wr = np.stack([dsp_round(row, 127) for row in w]) if dsp else w
        win = windows(x, kh, kw, ph, pw, sh, sw, dh, dw)
        OH, OW = win.shape[1], win.shape[2]
        y = np.zeros((N, K, OH, OW), dtype=complex)
        Cg, Kk = C // G, K // G
        for n_ in range(N):
            cols = win[n_].reshape(OH * OW, C * kh * kw)
            if dsp:
                cols = np.stack([dsp_round(row, 32767) for row in cols])
            for g in range(G):
                block = cols[:, g * Kg:(g + 1) * Kg]
                for k in range(g * Kk, (g + 1) * Kk):
                    y[n_, k] = (block @ wr[k]).reshape(OH, OW)
            if has_b:
                y[n_] += b[:, None, None]
        lines.append(record("complex_image_conv", name, N=N, C=C, H=H, W=W, K=K, G=G, kh=kh,
                            kw=kw, ph=ph, pw=pw, sh=sh, sw=sw, dh=dh, dw=dw, dsp_mock=dsp,
                            try_fast=fast, x=interleave(x), w=interleave(w),
                            b=interleave(b if has_b else np.zeros(0)), y=interleave(y),
                            y_dims=y.shape))
    return lines


PI = F(3.1415925)


def doa_snap(a, begin, end):
    for b, e in zip(begin, end):
        if a >= F(b) and F(e) > a:
            a = F(F(F(b) + F(e)) * F(0.5))
    return a


def doa_cases(rng):
    lines = []
    for (name, ch, frames, Fb, dist, constraint, begin, end, direction) in (
            ("two_mics", 2, 3, 5, 0.05, -1.0, [], [], 0.3),
            ("two_mics_no_spacing", 2, 2, 4, 0.0, -1.0, [], [], 0.7),
            ("two_mics_zones_mask", 2, 2, 6, 0.04, 60.0, [0.2, 0.4], [0.4, 0.6], 0.45),
            ("three_mics_wrap", 3, 2, 5, 0.035, -1.0, [], [], 0.9),
            ("three_mics_negative", 3, 1, 4, 0.035, -1.0, [0.0], [1.0], -0.9)):
        x = crand(rng, (frames * ch, Fb))
        K = F(F(F(50265.48) / F(Fb - 1)) * F(dist)) / F(340) if dist else F(0)
        pairs = [(0, 1)] if ch == 2 else [(0, 1), (0, 2), (1, 2)]
        if ch == 2:
            angles = [doa_snap(F(direction), begin, end)]
        else:
            base = float(F(direction)) - 0.166667
            angles = []
            for i in range(3):
                a = F(i * 0.333333 + base)
                a = F(a - 2) if a > 1 else (F(a + 2) if a < -1 else a)
                angles.append(doa_snap(a, begin, end))
        cs = [np.cos(F(a * PI)) for a in angles]
        y = np.zeros((frames * len(pairs), Fb))
        for t in range(frames):
            for i, (p, q) in enumerate(pairs):
                phase_p = np.angle(x[t * ch + p])
                phase_q = np.angle(x[t * ch + q])
                y[t * len(pairs) + i] = np.cos(np.arange(Fb) * float(K) * cs[i] - (phase_p - phase_q))
        if constraint > 0:
            T = np.cos(F(F(constraint) / F(180)) * PI)
            y = (y >= T).astype(np.float64)
        lines.append(record("add_doa_feat", name, channel=ch, array_dist=dist,
                            angle_constraint=constraint, zone_begin=begin, zone_end=end,
                            doa=direction, x=interleave(x), x_dims=x.shape, y=y, y_dims=y.shape))
    for name, dims, cplx in (("float_map", (2, 3, 4, 5), 0), ("complex_map", (1, 2, 3, 2), 1)):
        x = crand(rng, dims) if cplx else rand32(rng, dims)
        B, C, Hh, _ = dims
        doas = rand32(rng, (Hh * B, C))
        y = x.copy()
        for b in range(B):
            for c in range(C):
                for h in range(Hh):
                    y[b, c, h] = x[b, c, h] * doas[h * B + b, c]
        lines.append(record("apply_doa_feat", name, complex=cplx, x_dims=dims,
                            x=interleave(x) if cplx else x, doas=doas, doas_dims=doas.shape,
                            y=interleave(y) if cplx else y))
    return lines


# --- the handwriting decoder -----------------------------------------------------

def layer_norm(x, scale, shift, eps=1e-6):
    m = x.mean(axis=-1, keepdims=True)
    v = ((x - m) ** 2).mean(axis=-1, keepdims=True)
    return (x - m) / np.sqrt(v + f32(eps)) * scale + shift


class OcrModel:
    """A tiny handwriting model: features (6, 8) -> image_conv 3x3 (4 maps,
    relu) -> image_pool max 2x2 -> transpose (0, 3, 1, 2) -> reshape
    (T 4, H 12) -> the decoder of two blocks, two heads, 9 tokens, 2 tags
    and 3 split classes."""

    H, V, TAGS, HEADS, BLOCKS, F0, F1, S = 12, 9, 2, 2, 2, 16, 8, 3
    BLOCK = ["w_glu_0", "b_glu_0", "w_ff_0", "b_ff_0", "ln_ff_0_scale", "ln_ff_0_shift", "w_qkv",
             "b_qkv", "w_linear_self", "b_linear_self", "ln_self_scale", "ln_self_shift", "w_q",
             "b_q", "w_kv", "b_kv", "w_linear_van", "b_linear_van", "ln_van_scale",
             "ln_van_shift", "w_glu_1", "b_glu_1", "w_ff_1", "b_ff_1", "ln_ff_1_scale",
             "ln_ff_1_shift"]

    def __init__(self, rng):
        H, F0, F1 = self.H, self.F0, self.F1
        self.feats = rand32(rng, (6, 8))
        self.conv_w = rand32(rng, (4, 9), 0.6)
        self.conv_b = rand32(rng, 4, 0.2)
        shapes = {"w_glu_0": (H, F0), "b_glu_0": (F0,), "w_ff_0": (F0, H), "w_qkv": (H, 3 * H),
                  "b_qkv": (3 * H,), "w_linear_self": (H, H), "w_q": (H, H), "w_kv": (H, 2 * H),
                  "b_kv": (2 * H,), "w_linear_van": (H, H), "w_glu_1": (H, F1), "b_glu_1": (F1,),
                  "w_ff_1": (F1, H)}
        self.inputs = [("w_embedding", rand32(rng, (H, self.V), 0.7)),
                       ("w_tag_embedding", rand32(rng, (H, self.TAGS), 0.7)),
                       ("ln_embedding_scale", 1 + rand32(rng, H, 0.1)),
                       ("ln_embedding_shift", rand32(rng, H, 0.1))]
        for b in range(self.BLOCKS):
            for n in self.BLOCK:
                if n.startswith("ln_") and n.endswith("scale"):
                    v = 1 + rand32(rng, H, 0.1)
                elif n.startswith("w_"):
                    v = rand32(rng, shapes[n], 0.4)
                else:
                    v = rand32(rng, shapes.get(n, (H,)), 0.1)
                self.inputs.append(("%s[%d]" % (n, b), v))
        self.inputs.append(("w_split_line", rand32(rng, (H, self.S), 0.5)))
        # Random tied embeddings make every token predict itself. Orthogonal
        # embeddings, values passed through and an output projection of the
        # first self-attention that maps token i to token 4i + 3 (mod 9) make
        # the greedy sequence move on.
        q, _ = np.linalg.qr(rng.normal(size=(H, H)))
        emb = np.vectorize(f32)(2 * q[:, :self.V])
        nxt = np.zeros((H, H))
        for i in range(self.V):
            nxt += np.outer(emb[:, i], emb[:, (4 * i + 3) % self.V]) / 4
        for k, (name, v) in enumerate(self.inputs):
            if name == "w_embedding":
                v = emb
            elif name == "w_qkv[0]":
                v = np.vectorize(f32)(0.3 * v)
                v[:, 2 * H:] = np.eye(H)
            elif name == "w_linear_self[0]":
                v = np.vectorize(f32)(3 * nxt)
            elif name.startswith("w_") and name != "w_tag_embedding":
                v = np.vectorize(f32)(0.3 * v)
            self.inputs[k] = (name, v)
        self.p = dict(self.inputs)

    def encode(self):
        img = np.pad(self.feats, 1)
        conv = np.zeros((4, 6, 8))
        for k in range(4):
            kern = self.conv_w[k].reshape(3, 3)
            for y in range(6):
                for x in range(8):
                    conv[k, y, x] = (kern * img[y:y + 3, x:x + 3]).sum() + self.conv_b[k]
        conv = np.maximum(conv, 0)
        pooled = conv.reshape(4, 3, 2, 4, 2).max(axis=(2, 4))  # (4, 3, 4)
        return pooled.transpose(2, 0, 1).reshape(4, 12)  # time = image column

    def block_param(self, name, b):
        return self.p["%s[%d]" % (name, b)]

    def step(self, enc, tokens, tag, s, history):
        """One step for every hypothesis; history[j][b] is the list of that
        hypothesis's (key, value) rows of block b. Gives the probabilities,
        the split scores and the new rows."""
        H, heads = self.H, self.HEADS
        d = H // heads
        half = H // 2
        inc = math.log(100000.0) / (half - 1)
        pos = np.zeros(H)
        for i in range(half):
            t = s * math.exp(-i * inc)
            pos[i], pos[half + i] = math.sin(t), math.cos(t)
        E, Et = self.p["w_embedding"], self.p["w_tag_embedding"]
        probs, splits, rows = [], [], []
        for j, tok in enumerate(tokens):
            x = (E[:, tok] + Et[:, tag]) * math.sqrt(H)
            x = layer_norm(x, self.p["ln_embedding_scale"], self.p["ln_embedding_shift"]) + pos
            new_rows = []
            for b in range(self.BLOCKS):
                P = lambda n: self.block_param(n, b)

                def ff(v, w0, b0, w1, b1):
                    h = v @ P(w0) + P(b0)
                    return (h * sigmoid(h)) @ P(w1) + P(b1)
                x = layer_norm(x + 0.5 * ff(x, "w_glu_0", "b_glu_0", "w_ff_0", "b_ff_0"),
                               P("ln_ff_0_scale"), P("ln_ff_0_shift"))
                qkv = x @ P("w_qkv") + P("b_qkv")
                q, k, v = qkv[:H], qkv[H:2 * H], qkv[2 * H:]
                keys = np.array([r[0] for r in history[j][b]] + [k])
                values = np.array([r[1] for r in history[j][b]] + [v])
                new_rows.append((k, v))
                ctx = np.zeros(H)
                for h in range(heads):
                    c = slice(h * d, (h + 1) * d)
                    w = softmax_rows((q[c] / math.sqrt(d)) @ keys[:, c].T)
                    ctx[c] = w @ values[:, c]
                x = layer_norm(x + ctx @ P("w_linear_self") + P("b_linear_self"),
                               P("ln_self_scale"), P("ln_self_shift"))
                kv = enc @ P("w_kv") + P("b_kv")
                cq = (x @ P("w_q") + P("b_q")) / math.sqrt(d)
                ctx = np.zeros(H)
                for h in range(heads):
                    c = slice(h * d, (h + 1) * d)
                    w = softmax_rows(cq[c] @ kv[:, c].T)
                    ctx[c] = w @ kv[:, H + h * d:H + (h + 1) * d]
                x = layer_norm(x + ctx @ P("w_linear_van") + P("b_linear_van"),
                               P("ln_van_scale"), P("ln_van_shift"))
                x = layer_norm(x + 0.5 * ff(x, "w_glu_1", "b_glu_1", "w_ff_1", "b_ff_1"),
                               P("ln_ff_1_scale"), P("ln_ff_1_shift"))
            probs.append(softmax_rows(x @ E))
            splits.append(x @ self.p["w_split_line"])
            rows.append(new_rows)
        return np.array(probs), np.array(splits), rows


def ocr_cases():
    # Redraw until every greedy choice wins by a clear margin, so that single
    # precision picks the same tokens.
    for seed in range(140, 400):
        rng = np.random.default_rng(seed)
        m = OcrModel(rng)
        enc = m.encode()
        tokens, history, greedy, margin = [0], [[[] for _ in range(m.BLOCKS)]], [], 1.0
        for s in range(6):
            probs, splits, rows = m.step(enc, tokens, 1, s, history)
            top = np.sort(probs[0])[::-1]
            margin = min(margin, top[0] - top[1])
            tok = int(np.argmax(probs[0]))
            greedy.append((tok, probs[0], splits[0]))
            history = [[history[0][b] + [rows[0][b]] for b in range(m.BLOCKS)]]
            tokens = [tok]
        if margin > 0.05 and len(set(t for t, _, _ in greedy)) >= 2:
            break
    lines = []
    arrays = {"feats": m.feats, "conv_w": m.conv_w, "conv_b": m.conv_b, "enc": enc}
    for i, (name, v) in enumerate(m.inputs):
        arrays["in%d" % (i + 1)] = v
        arrays["in%d_dims" % (i + 1)] = v.shape
    arrays["greedy"] = [t for t, _, _ in greedy]
    arrays["greedy_probs"] = np.array([p for _, p, _ in greedy])
    arrays["greedy_split"] = np.array([sp for _, _, sp in greedy])
    # Three hypotheses with chosen labels and parents, tag 0.
    labels = [[0, 0, 0], [3, 5, 1], [2, 2, 7], [8, 4, 4]]
    parents = [[], [0, 0, 0], [2, 0, 1], [1, 1, 0]]
    history = [[[] for _ in range(m.BLOCKS)] for _ in range(3)]
    beam_probs = []
    for s, (lab, par) in enumerate(zip(labels, parents)):
        if par:
            history = [history[p] for p in par]
        probs, _, rows = m.step(enc, lab, 0, s, history)
        history = [[history[j][b] + [rows[j][b]] for b in range(m.BLOCKS)] for j in range(3)]
        beam_probs.append(probs)
    arrays["beam_labels"] = labels
    arrays["beam_parents"] = parents[1:]
    arrays["beam_probs"] = np.array(beam_probs)
    arrays["inputs"] = len(m.inputs)
    lines.append(record("ocr_model", "tiny", **arrays))
    # The same weights with 5 heads of 2 columns: the last 2 of the 12
    # columns belong to no head, and their attention context is zero.
    m.HEADS = 5
    tokens, history, probs5 = [0], [[[] for _ in range(m.BLOCKS)]], []
    for s in range(3):
        probs, _, rows = m.step(enc, tokens, 1, s, history)
        probs5.append(probs[0])
        history = [[history[0][b] + [rows[0][b]] for b in range(m.BLOCKS)]]
        tokens = [int(np.argmax(probs[0]))]
    lines.append(record("ocr_model", "five_heads", greedy_probs=np.array(probs5)))
    return lines


def lstm_layer_norm_cases(rng):
    """One layer-normalised peephole LSTM step (blocks i, f, o, c)."""
    def norm(v, eps):
        return (v - v.mean()) / np.sqrt(((v - v.mean()) ** 2).mean() + f32(eps))
    lines = []
    for name, n, rows, eps in (("n3_library", 3, 2, 1e-6), ("n4_vector", 4, 1, 1e-5),
                               ("n5_both", 5, 3, 1e-6), ("n9_both", 9, 2, 1e-3)):
        gates = rand32(rng, (rows, 4 * n), 1.5)
        cell = rand32(rng, (rows, n))
        vec = {k: rand32(rng, n, 0.5) + (1 if k.startswith("s") else 0)
               for k in ("wi", "si", "bi", "wf", "sf", "bf", "sc", "bc", "wo", "so", "bo", "sm",
                         "bm")}
        g_out, c_out, h_out = np.zeros_like(gates), np.zeros_like(cell), np.zeros_like(cell)
        for r in range(rows):
            i, f, o, c = (gates[r, k * n:(k + 1) * n].copy() for k in range(4))
            cp = cell[r]
            i, f, c = norm(i + vec["wi"] * cp, eps), norm(f + vec["wf"] * cp, eps), norm(c, eps)
            ig = sigmoid(vec["si"] * i + vec["bi"])
            fg = sigmoid(vec["sf"] * f + vec["bf"])
            cn = ig * np.tanh(vec["sc"] * c + vec["bc"]) + fg * cp
            o = norm(o + vec["wo"] * cn, eps)
            h = norm(np.tanh(cn), eps)
            h_out[r] = sigmoid(vec["so"] * o + vec["bo"]) * (vec["sm"] * h + vec["bm"])
            c_out[r] = cn
            g_out[r] = np.concatenate([i, f, o, c])
        lines.append(record("lstm_layer_norm", name, n=n, rows=rows, epsilon=eps, gates=gates,
                            cell=cell, gates_out=g_out, cell_out=c_out, h=h_out, **vec))
    return lines


# --- listen-attend-spell decoder ---------------------------------------------

def ln_rows(x, scale, shift, eps=1e-6):
    m = x.mean(axis=-1, keepdims=True)
    v = ((x - m) ** 2).mean(axis=-1, keepdims=True)
    return (x - m) / np.sqrt(v + eps) * scale + shift


def ctc_peaks(scores, offset, pending, last_chunk, threshold=0.0):
    """The peaks of one chunk of class scores [T, V]: frames whose best class
    other than 0 and V - 1 beats both by the threshold, one per run of a
    class at the run's last frame; a run on the chunk's last frame waits
    unless the chunk is the last. Gives (frames, classes, pending)."""
    T, V = scores.shape
    F, C = [], []
    if pending is not None:
        F.append(pending[0])
        C.append(pending[1])
        pending = None
    for i in range(T):
        row = scores[i]
        cand = [(row[j], j) for j in range(1, V - 1)]
        best, index = -1.1754944e-38, -1
        for v, j in cand:
            if v > best:
                best, index = v, j
        s = best + threshold
        if s > row[0] and s > row[V - 1]:
            F.append(offset + i)
            C.append(index)
    last = offset + T - 1
    frames, classes = [], []
    k = 0
    while k < len(F):
        e = k
        while e + 1 < len(F) and C[e + 1] == C[k] and F[e + 1] == F[k] + (e + 1 - k):
            e += 1
        if F[e] == last and not last_chunk:
            pending = (F[e], C[e])
        else:
            frames.append(F[e])
            classes.append(C[e])
        k = e + 1
    return frames, classes, pending


def las_window(peaks, t, frames, push, pull, delay, last_chunk):
    """[start, end) of step t, or None when it cannot be decoded yet."""
    N = len(peaks)
    if last_chunk:
        end = min(peaks[t + pull] + delay + 1, frames) if t + pull < N else frames
    elif t + pull < N and peaks[t + pull] + delay + 1 <= frames:
        end = peaks[t + pull] + delay + 1
    else:
        end = 0
    start = 0
    if t - push - 1 >= 0:
        j = t - push - 1 if t < N else N - push - 2
        if j >= 0:
            p = peaks[j]
            start = p + delay + 1 if p + delay + 1 < frames else p
    if end < 1 or end <= start:
        return None
    return start, end


class LasModel:
    """A tiny listen-attend-spell model: x [T, 5] is the encoder output; a
    full layer and a softmax give four CTC classes for the peaks; the
    decoder has emb 3, att 4, cells 4, 3, 2, projections 3, 3, 3 and 7
    output classes."""

    ENC, EMB, ATT, C0, P0, C1, P1, C2, P2, V, CTC = 5, 3, 4, 4, 3, 3, 3, 2, 3, 7, 4
    ACTS = ("tanh", "relu", "sigmoid")
    FULL0 = False
    LSTM2 = True
    NAMES = ["w_embedding", "s_embedding", "b_embedding", "wx_ifoc_lstm0", "b_ifoc_lstm0",
             "wr_ifoc_lstm0", "wc_i_lstm0", "s_i_lstm0", "b_i_lstm0", "wc_f_lstm0", "s_f_lstm0",
             "b_f_lstm0", "s_c_lstm0", "b_c_lstm0", "wc_o_lstm0", "s_o_lstm0", "b_o_lstm0",
             "s_m_lstm0", "b_m_lstm0", "wy_lstm0", "s_y_lstm0", "b_y_lstm0", "w_s", "s_s", "b_s",
             "w_attention", "s_attention", "b_attention", "s_x_lstm1", "b_x_lstm1",
             "wx_cifo_lstm1", "b_wx_cifo_lstm1", "wc_i_lstm1", "wc_o_lstm1", "wc_f_lstm1",
             "wr_cifo_lstm1", "wy_lstm1", "s_lstm1", "b_lstm1", "wx_cifo_lstm2",
             "b_wx_cifo_lstm2", "wc_i_lstm2", "wc_o_lstm2", "wc_f_lstm2", "wr_cifo_lstm2",
             "wy_lstm2", "s_lstm2", "b_lstm2", "w_full_softmax", "prior"]

    def __init__(self, rng):
        E, A, C0, P0, C1, P1, C2, P2, V = (self.ENC, self.ATT, self.C0, self.P0, self.C1,
                                           self.P1, self.C2, self.P2, self.V)
        in0, in1 = A + self.EMB, E + A + self.EMB
        # Matrices as the model stores them, [in, out].
        shapes = {"w_embedding": (V, self.EMB), "wx_ifoc_lstm0": (in0, 4 * C0),
                  "b_ifoc_lstm0": (4 * C0,), "wr_ifoc_lstm0": (P0, 4 * C0), "wy_lstm0": (C0, P0),
                  "s_y_lstm0": (P0,), "b_y_lstm0": (P0,), "w_s": (P0, E), "s_s": (E,), "b_s": (E,),
                  "w_attention": (E, A), "s_attention": (A,), "b_attention": (A,),
                  "s_x_lstm1": (in1,), "b_x_lstm1": (in1,), "wx_cifo_lstm1": (in1, 4 * C1),
                  "b_wx_cifo_lstm1": (4 * C1,), "wr_cifo_lstm1": (P1, 4 * C1),
                  "wy_lstm1": (C1, P1), "s_lstm1": (P1,), "b_lstm1": (P1,),
                  "wx_cifo_lstm2": (P1, 4 * C2), "b_wx_cifo_lstm2": (4 * C2,),
                  "wr_cifo_lstm2": (P2, 4 * C2), "wy_lstm2": (C2, P2), "s_lstm2": (P2,),
                  "b_lstm2": (P2,), "w_full_softmax": (P2, V), "s_embedding": (self.EMB,),
                  "b_embedding": (self.EMB,)}
        self.p = {}
        for n in self.NAMES:
            if n == "prior":
                v = np.vectorize(f32)(rng.uniform(0.05, 0.5, V - 2))
            elif n in shapes:
                shape = shapes[n]
                v = (1 + rand32(rng, shape, 0.1)) if n.startswith("s_") else \
                    rand32(rng, shape, 0.8 if n.startswith("w") else 0.2)
            else:
                cell = C0 if n.endswith("lstm0") else C1 if n.endswith("lstm1") else C2
                v = (1 + rand32(rng, cell, 0.1)) if n.startswith("s_") else \
                    rand32(rng, cell, 0.3)
            self.p[n] = v
        self.ctc_w = rand32(rng, (E, self.CTC), 1.5)
        self.ctc_b = rand32(rng, self.CTC, 0.2)

    def ctc_scores(self, x):
        return softmax_rows(x @ self.ctc_w + self.ctc_b)

    def zero_state(self):
        return {k: np.zeros(w) for k, w in (("context", self.ATT), ("r0", self.P0),
                                             ("c0", self.C0), ("r1", self.P1), ("c1", self.C1),
                                             ("r2", self.P2), ("c2", self.C2))}

    def step(self, st, token, keys, window):
        """One hypothesis, one step: gives (log-probabilities, attended frame,
        context, normalised y2, new state)."""
        p, st = self.p, dict(st)
        a = {"tanh": np.tanh, "relu": lambda v: np.maximum(v, 0), "sigmoid": sigmoid}
        emb = ln_rows(np.maximum(p["w_embedding"][token], 0), p["s_embedding"],
                      p["b_embedding"])
        x0 = np.concatenate([st["context"], emb])
        g = x0 @ p["wx_ifoc_lstm0"] + p["b_ifoc_lstm0"] + st["r0"] @ p["wr_ifoc_lstm0"]
        C0 = self.C0
        i, f, o, c = (g[k * C0:(k + 1) * C0] for k in range(4))
        norm = lambda v: (v - v.mean()) / np.sqrt(((v - v.mean()) ** 2).mean() + 1e-6)
        old = st["c0"]
        i, f, c = norm(i + p["wc_i_lstm0"] * old), norm(f + p["wc_f_lstm0"] * old), norm(c)
        cn = sigmoid(i * p["s_i_lstm0"] + p["b_i_lstm0"]) * np.tanh(c * p["s_c_lstm0"] +
                                                                     p["b_c_lstm0"]) + \
            sigmoid(f * p["s_f_lstm0"] + p["b_f_lstm0"]) * old
        o = norm(o + p["wc_o_lstm0"] * cn)
        m = sigmoid(o * p["s_o_lstm0"] + p["b_o_lstm0"]) * (norm(np.tanh(cn)) * p["s_m_lstm0"] +
                                                            p["b_m_lstm0"])
        st["c0"] = cn
        y0 = ln_rows(a[self.ACTS[0]](m @ p["wy_lstm0"]), p["s_y_lstm0"], p["b_y_lstm0"])
        st["r0"] = y0
        s = ln_rows(np.maximum(y0 @ p["w_s"], 0), p["s_s"], p["b_s"])
        sc = keys @ s / math.sqrt(self.ENC)
        start, end = window
        sc[:start] = -np.inf
        sc[end:] = -np.inf
        w = np.exp(sc - sc.max())
        w /= w.sum()
        peak = int(np.argmax(w))
        ctx = w @ keys
        att = ln_rows(np.maximum(ctx @ p["w_attention"], 0), p["s_attention"], p["b_attention"])
        st["context"] = att
        if self.FULL0:
            x1 = ln_rows(np.concatenate([s, att, emb]), p["s_x_full0"], p["b_x_full0"])
            y2 = ln_rows(a[self.ACTS[1]](x1 @ p["w_full0"]), p["s_full0"], p["b_full0"])
            out = np.log(softmax_rows(y2 @ p["w_full_softmax"]))
            out[:self.V - 2] -= np.log(p["prior"])
            return out, peak, ctx, y2, st
        x1 = ln_rows(np.concatenate([s, att, emb]), p["s_x_lstm1"], p["b_x_lstm1"])

        def lstm(x, k, act):
            cell = st["c%d" % k]
            g = x @ p["wx_cifo_lstm%d" % k] + p["b_wx_cifo_lstm%d" % k] + \
                st["r%d" % k] @ p["wr_cifo_lstm%d" % k]
            n = cell.size
            cc, ii, ff, oo = (g[j * n:(j + 1) * n] for j in range(4))
            gi = sigmoid(ii + p["wc_i_lstm%d" % k] * cell)
            gf = sigmoid(ff + p["wc_f_lstm%d" % k] * cell)
            cn = np.tanh(cc) * gi + gf * cell
            mm = sigmoid(oo + p["wc_o_lstm%d" % k] * cn) * np.tanh(cn)
            y = a[act](mm @ p["wy_lstm%d" % k])
            st["c%d" % k], st["r%d" % k] = cn, y
            return ln_rows(y, p["s_lstm%d" % k], p["b_lstm%d" % k])
        y1 = lstm(x1, 1, self.ACTS[1])
        y2 = lstm(y1, 2, self.ACTS[2]) if self.LSTM2 else y1
        logits = y2 @ p["w_full_softmax"]
        out = np.log(softmax_rows(logits))
        out[:self.V - 2] -= np.log(p["prior"])
        return out, peak, ctx, y2, st


def las_cases(model=LasModel, name="tiny"):
    chunks = (8, 9, 7)
    PUSH, PULL, DELAY = 3, 1, 2
    for seed in range(500, 900):
        rng = np.random.default_rng(seed)
        m = model(rng)
        T = sum(chunks)
        x = rand32(rng, (T, m.ENC), 1.0)
        scores = m.ctc_scores(x)
        chunk_frames, chunk_classes, pending, at = [], [], None, 0
        for k, n in enumerate(chunks):
            fr, cl, pending = ctc_peaks(scores[at:at + n], at, pending, k == len(chunks) - 1)
            chunk_frames.append(fr)
            chunk_classes.append(cl)
            at += n
        peaks = [f for fr in chunk_frames for f in fr]
        if len(peaks) < 5:
            continue
        # Greedy decoding from token 1: after each chunk, every step whose
        # window the peaks already allow.
        st, token, steps, margin, after = m.zero_state(), 1, [], 1.0, []
        t, cached = 0, 0
        for k, n in enumerate(chunks):
            cached += n
            known = [f for fr in chunk_frames[:k + 1] for f in fr]
            last = k == len(chunks) - 1
            while t < 7:
                win = las_window(known, t, cached, PUSH, PULL, DELAY, last)
                if win is None:
                    break
                out, peak, ctx, y2, st = m.step(st, token, x[:cached], win)
                top = np.sort(out)[::-1]
                margin = min(margin, top[0] - top[1])
                token = int(np.argmax(out))
                steps.append((token, out, peak, ctx, win))
                after.append(k)
                t += 1
        if margin > 0.05 and len(steps) == 7 and len(set(after)) >= 2 and \
                len(set(s[0] for s in steps)) >= 3:
            break
    arrays = {"x": x, "ctc_w": m.ctc_w, "ctc_b": m.ctc_b, "chunks": chunks,
              "push": PUSH, "pull": PULL, "delay": DELAY}
    for k in range(len(chunks)):
        arrays["peaks%d" % k] = chunk_frames[k] if chunk_frames[k] else [-1]
        arrays["classes%d" % k] = chunk_classes[k] if chunk_classes[k] else [-1]
        arrays["count%d" % k] = len(chunk_frames[k])
    for i, n in enumerate(m.NAMES):
        arrays["in%d" % (i + 1)] = m.p[n]
        arrays["in%d_dims" % (i + 1)] = m.p[n].shape
    arrays["greedy"] = [s[0] for s in steps]
    arrays["greedy_after"] = after
    arrays["greedy_out"] = np.array([s[1] for s in steps])
    arrays["greedy_peaks"] = [s[2] for s in steps]
    arrays["greedy_ctx"] = np.array([s[3] for s in steps])
    arrays["greedy_windows"] = np.array([s[4] for s in steps])
    # Three hypotheses over the whole utterance (END), with chosen labels and
    # parents; the inner feature is the context and y2 (V5).
    labels = [[1, 1, 1], [2, 5, 0], [6, 6, 3], [4, 0, 2]]
    parents = [[], [0, 0, 0], [2, 0, 1], [1, 1, 0]]
    states = [m.zero_state() for _ in range(3)]
    outs, feats, bpeaks = [], [], []
    for t, (lab, par) in enumerate(zip(labels, parents)):
        if par:
            states = [states[q] for q in par]
        win = las_window(peaks, t, T, PUSH, PULL, DELAY, True)
        row_out, row_feat = [], []
        for j in range(3):
            out, peak, ctx, y2, states[j] = m.step(states[j], lab[j], x, win)
            row_out.append(out)
            row_feat.append(np.concatenate([ctx, y2]))
            bpeaks.append(peak)
        outs.append(row_out)
        feats.append(row_feat)
    arrays["beam_labels"] = labels
    arrays["beam_parents"] = parents[1:]
    arrays["beam_out"] = np.array(outs)
    arrays["beam_feat"] = np.array(feats)
    arrays["beam_peaks"] = bpeaks
    arrays["inputs"] = len(m.NAMES)
    return [record("las_model", name, **arrays)]


class LasModelV3(LasModel):
    """Version 3: one full layer (relu here) in place of the LSTMs after the
    attention."""

    FULL0, F0 = True, 4
    NAMES = LasModel.NAMES[:28] + ["s_x_full0", "b_x_full0", "w_full0", "s_full0", "b_full0",
                                   "w_full_softmax", "prior"]

    def __init__(self, rng):
        LasModel.__init__(self, rng)
        in1 = self.ENC + self.ATT + self.EMB
        self.p["s_x_full0"] = 1 + rand32(rng, in1, 0.1)
        self.p["b_x_full0"] = rand32(rng, in1, 0.2)
        self.p["w_full0"] = rand32(rng, (in1, self.F0), 0.8)
        self.p["s_full0"] = 1 + rand32(rng, self.F0, 0.1)
        self.p["b_full0"] = rand32(rng, self.F0, 0.2)
        self.p["w_full_softmax"] = rand32(rng, (self.F0, self.V), 0.8)

    def zero_state(self):
        return {k: np.zeros(w) for k, w in (("context", self.ATT), ("r0", self.P0),
                                             ("c0", self.C0))}


class LasModelV4(LasModel):
    """Version 4: version 1 without its third LSTM."""

    LSTM2 = False
    NAMES = LasModel.NAMES[:39] + ["w_full_softmax", "prior"]


class LasModelV2(LasModel):
    """Version 2: three windowed sub-attentions mixed per row by a
    second-level attention, and `scalar` before four layer norms."""

    ENC, EMB, ATT, SUB = 5, 5, 5, 5
    SCALAR = 1.7
    LSTM2 = True
    NAMES = LasModel.NAMES[:25] + ["w_sub_attention_0", "w_sub_attention_1", "w_sub_attention_2",
                                   "s_sub_attention", "b_sub_attention"] + LasModel.NAMES[25:]

    def __init__(self, rng):
        LasModel.__init__(self, rng)
        E = self.ENC
        for k in range(3):
            self.p["w_sub_attention_%d" % k] = rand32(rng, (E, self.SUB), 0.8)
        self.p["s_sub_attention"] = 1 + rand32(rng, self.SUB, 0.1)
        self.p["b_sub_attention"] = rand32(rng, self.SUB, 0.2)
        self.p["w_attention"] = rand32(rng, (self.SUB, self.ATT), 0.8)

    def step(self, st, token, keys, windows):
        p, st = self.p, dict(st)
        a = {"tanh": np.tanh, "relu": lambda v: np.maximum(v, 0), "sigmoid": sigmoid}
        sc = self.SCALAR
        emb = ln_rows(np.maximum(p["w_embedding"][token], 0), p["s_embedding"], p["b_embedding"])
        x0 = np.concatenate([st["context"], emb])
        g = x0 @ p["wx_ifoc_lstm0"] + p["b_ifoc_lstm0"] + st["r0"] @ p["wr_ifoc_lstm0"]
        C0 = self.C0
        i, f, o, c = (g[k * C0:(k + 1) * C0] for k in range(4))
        norm = lambda v: (v - v.mean()) / np.sqrt(((v - v.mean()) ** 2).mean() + 1e-6)
        old = st["c0"]
        i, f, c = norm(i + p["wc_i_lstm0"] * old), norm(f + p["wc_f_lstm0"] * old), norm(c)
        cn = sigmoid(i * p["s_i_lstm0"] + p["b_i_lstm0"]) * np.tanh(c * p["s_c_lstm0"] +
                                                                     p["b_c_lstm0"]) + \
            sigmoid(f * p["s_f_lstm0"] + p["b_f_lstm0"]) * old
        o = norm(o + p["wc_o_lstm0"] * cn)
        m = sigmoid(o * p["s_o_lstm0"] + p["b_o_lstm0"]) * (norm(np.tanh(cn)) * p["s_m_lstm0"] +
                                                            p["b_m_lstm0"])
        st["c0"] = cn
        y0 = ln_rows(sc * a[self.ACTS[0]](m @ p["wy_lstm0"]), p["s_y_lstm0"], p["b_y_lstm0"])
        st["r0"] = y0
        s = ln_rows(np.maximum(y0 @ p["w_s"], 0), p["s_s"], p["b_s"])
        raw = keys @ s / math.sqrt(self.ENC)
        us = []
        for k, (start, end) in enumerate(windows):
            sck = raw.copy()
            sck[:start] = -np.inf
            sck[end:] = -np.inf
            w = np.exp(sck - sck.max())
            w /= w.sum()
            ctx = w @ keys
            us.append(ln_rows(sc * np.maximum(ctx @ p["w_sub_attention_%d" % k], 0),
                              p["s_sub_attention"], p["b_sub_attention"]))
        U = np.array(us)
        w2 = softmax_rows(U @ s / math.sqrt(self.SUB))
        peak = int(np.argmax(w2))
        mixed = w2 @ U
        att = ln_rows(np.maximum(mixed @ p["w_attention"], 0), p["s_attention"], p["b_attention"])
        st["context"] = att
        x1 = ln_rows(np.concatenate([s, att, emb]), p["s_x_lstm1"], p["b_x_lstm1"])

        def lstm(x, k, act):
            cell = st["c%d" % k]
            g = x @ p["wx_cifo_lstm%d" % k] + p["b_wx_cifo_lstm%d" % k] + \
                st["r%d" % k] @ p["wr_cifo_lstm%d" % k]
            n = cell.size
            cc, ii, ff, oo = (g[j * n:(j + 1) * n] for j in range(4))
            gi = sigmoid(ii + p["wc_i_lstm%d" % k] * cell)
            gf = sigmoid(ff + p["wc_f_lstm%d" % k] * cell)
            cn = np.tanh(cc) * gi + gf * cell
            mm = sigmoid(oo + p["wc_o_lstm%d" % k] * cn) * np.tanh(cn)
            y = a[act](mm @ p["wy_lstm%d" % k])
            st["c%d" % k], st["r%d" % k] = cn, y
            return ln_rows(sc * y, p["s_lstm%d" % k], p["b_lstm%d" % k])
        y1 = lstm(x1, 1, self.ACTS[1])
        y2 = lstm(y1, 2, self.ACTS[2]) if self.LSTM2 else y1
        out = np.log(softmax_rows(y2 @ p["w_full_softmax"]))
        out[:self.V - 2] -= np.log(p["prior"])
        self.attention = att
        return out, peak, mixed, y2, st


class LasModelV5(LasModelV2):
    """Version 5: version 2's sub-attentions and one LSTM after them; the
    output layer reads the normalised projection of LSTM1."""

    LSTM2 = False
    NAMES = [n for n in LasModelV2.NAMES if not n.endswith("lstm2")]


def las_v2_cases(model=LasModelV2, name="v2"):
    chunks = (8, 9, 7)
    PUSH, PULL, DELAY = (3, 10000, 1), (1, 0, 2), 2
    for seed in range(900, 1400):
        rng = np.random.default_rng(seed)
        m = model(rng)
        T = sum(chunks)
        x = rand32(rng, (T, m.ENC), 1.0)
        scores = m.ctc_scores(x)
        chunk_frames, chunk_classes, pending, at = [], [], None, 0
        for k, n in enumerate(chunks):
            fr, cl, pending = ctc_peaks(scores[at:at + n], at, pending, k == len(chunks) - 1)
            chunk_frames.append(fr)
            chunk_classes.append(cl)
            at += n
        st, token, steps, margin, after, t, cached = m.zero_state(), 1, [], 1.0, [], 0, 0
        for k, n in enumerate(chunks):
            cached += n
            known = [f for fr in chunk_frames[:k + 1] for f in fr]
            last = k == len(chunks) - 1
            while t < 7:
                wins = []
                for j in range(3):
                    win = las_window(known, t, cached, PUSH[j], PULL[j], DELAY, last)
                    if win is None:
                        break
                    wins.append(win)
                if len(wins) < 3:
                    break
                out, peak, mixed, y2, st = m.step(st, token, x[:cached], wins)
                top = np.sort(out)[::-1]
                margin = min(margin, top[0] - top[1])
                token = int(np.argmax(out))
                steps.append((token, out, peak, mixed, m.attention))
                after.append(k)
                t += 1
        if margin > 0.05 and len(steps) == 7 and len(set(after)) >= 2 and \
                len(set(s[0] for s in steps)) >= 3 and len(set(s[2] for s in steps)) >= 2:
            break
    else:
        raise RuntimeError("las v2")
    arrays = {"x": x, "ctc_w": m.ctc_w, "ctc_b": m.ctc_b, "chunks": chunks, "scalar": m.SCALAR,
              "push": PUSH, "pull": PULL, "delay": DELAY, "inputs": len(m.NAMES)}
    for k in range(len(chunks)):
        arrays["peaks%d" % k] = chunk_frames[k] if chunk_frames[k] else [-1]
        arrays["classes%d" % k] = chunk_classes[k] if chunk_classes[k] else [-1]
        arrays["count%d" % k] = len(chunk_frames[k])
    for i, n in enumerate(m.NAMES):
        arrays["in%d" % (i + 1)] = m.p[n]
        arrays["in%d_dims" % (i + 1)] = m.p[n].shape
    arrays["greedy"] = [s[0] for s in steps]
    arrays["greedy_after"] = after
    arrays["greedy_out"] = np.array([s[1] for s in steps])
    arrays["greedy_peaks"] = [s[2] for s in steps]
    arrays["greedy_ctx"] = np.array([s[3] for s in steps])
    arrays["greedy_attention"] = np.array([s[4] for s in steps])
    return [record("las_model", name, **arrays)]


# --- conformer encoder -------------------------------------------------------

CONFORMER_INPUTS = ["ff0_ln_s0", "ff0_ln_b0", "ff0_w0", "ff0_b0", "ff0_w1", "ff0_b1",
                    "self_ln_s0", "self_ln_b0", "self_w_qkv", "self_w", "self_b0_self",
                    "self_b1_self", "self_w_linear", "self_b_linear", "conv_ln_s0", "conv_ln_b0",
                    "conv_w0", "conv_b0", "conv_w1", "conv_b1", "conv_ln_s1", "conv_ln_b1",
                    "conv_w2", "conv_b2", "ff1_ln_s0", "ff1_ln_b0", "ff1_w0", "ff1_b0", "ff1_w1",
                    "ff1_b1", "scale", "bias"]


def conformer_params(rng, D, E, K):
    shapes = {"ff0_w0": (D, 4 * D), "ff0_b0": (4 * D,), "ff0_w1": (4 * D, D),
              "self_w_qkv": (D, 3 * D), "self_w": (E, D), "self_w_linear": (D, D),
              "conv_w0": (D, 2 * D), "conv_b0": (2 * D,), "conv_w1": (D * K,), "conv_w2": (D, D),
              "ff1_w0": (D, 4 * D), "ff1_b0": (4 * D,), "ff1_w1": (4 * D, D)}
    p = {}
    for n in CONFORMER_INPUTS:
        shape = shapes.get(n, (D,))
        if n.endswith("_s0") or n.endswith("_s1") or n == "scale":
            p[n] = 1 + rand32(rng, shape, 0.1)
        elif len(shape) == 2:
            p[n] = rand32(rng, shape, 1.0 / math.sqrt(shape[0]))
        else:
            p[n] = rand32(rng, shape, 0.3)
    return p


def conformer_ref(x, pos, p, heads, lpad, rpad, scale, act="none", eps=1e-6):
    T, D = x.shape
    swish = lambda v: v * sigmoid(v)

    def ff(v, k):
        h = swish(ln_rows(v, p["ff%d_ln_s0" % k], p["ff%d_ln_b0" % k], eps) @ p["ff%d_w0" % k] +
                  p["ff%d_b0" % k])
        return v + 0.5 * (h @ p["ff%d_w1" % k] + p["ff%d_b1" % k])
    x1 = ff(x, 0)
    n = ln_rows(x1, p["self_ln_s0"], p["self_ln_b0"], eps)
    qkv = n @ p["self_w_qkv"]
    q, k, v = qkv[:, :D], qkv[:, D:2 * D], qkv[:, 2 * D:]
    pe = pos[:T] @ p["self_w"]
    qu, qv = q + p["self_b0_self"], q + p["self_b1_self"]
    dk = D // heads
    ctx = np.zeros((T, D))
    for h in range(heads):
        c = slice(h * dk, (h + 1) * dk)
        cs = qu[:, c] @ k[:, c].T
        ps = qv[:, c] @ pe[:, c].T
        # Score of query i and key j takes the position term of distance
        # (T - 1 - i + j) of the zero-padded, re-read buffer.
        buf = np.concatenate([np.zeros((T, 1)), ps], axis=1).ravel()
        pr = buf[T:T + T * T].reshape(T, T)
        ctx[:, c] = softmax_rows((cs + pr) * scale) @ v[:, c]
    x2 = x1 + ctx @ p["self_w_linear"] + p["self_b_linear"]
    g = ln_rows(x2, p["conv_ln_s0"], p["conv_ln_b0"], eps) @ p["conv_w0"] + p["conv_b0"]
    u = g[:, :D] * sigmoid(g[:, D:])
    K = lpad + rpad + 1
    padded = np.concatenate([np.zeros((lpad, D)), u, np.zeros((rpad, D))])
    w = p["conv_w1"].reshape(D, K)
    y = np.array([[padded[t:t + K, ch] @ w[ch] for ch in range(D)] for t in range(T)]) + \
        p["conv_b1"]
    y = swish(ln_rows(y, p["conv_ln_s1"], p["conv_ln_b1"], eps))
    x3 = x2 + y @ p["conv_w2"] + p["conv_b2"]
    x4 = ff(x3, 1)
    return act_of(act)(ln_rows(x4, p["scale"], p["bias"], eps))


def act_of(name):
    return {"none": lambda a: a, "relu": lambda a: np.maximum(a, 0), "tanh": np.tanh,
            "sigmoid": sigmoid}[name]


def conformer_cases(rng):
    lines = []
    for name, T, P, D, E, heads, lpad, rpad, scale, eps, act in (
            ("one_frame", 1, 1, 4, 3, 1, 0, 0, 1.0, 1e-6, "none"),
            ("two_heads_pads", 5, 7, 6, 4, 2, 2, 1, 0.4, 1e-5, "none"),
            ("three_heads_relu", 4, 4, 6, 6, 3, 0, 2, 0.7, 1e-6, "relu"),
            ("pads_past_4096", 3, 3, 2, 2, 1, 4100, 4097, 0.5, 1e-6, "none"),
            # Four heads of one column over a width of 6: the last two context
            # columns have no head and attend to nothing.
            ("heads_leave_columns", 4, 5, 6, 5, 4, 1, 1, 0.6, 1e-6, "none")):
        p = conformer_params(rng, D, E, lpad + rpad + 1)
        x = rand32(rng, (T, D))
        pos = rand32(rng, (P, E))
        y = conformer_ref(x, pos, p, heads, lpad, rpad, scale, act, eps)
        arrays = {"T": T, "P": P, "D": D, "E": E, "heads": heads, "lpad": lpad, "rpad": rpad,
                  "scale": scale, "epsilon": eps, "act": ACT_CODE[act], "x": x, "pos": pos, "y": y}
        for i, n in enumerate(CONFORMER_INPUTS):
            arrays["in%d" % (i + 2)] = p[n]
            arrays["in%d_dims" % (i + 2)] = p[n].shape
        lines.append(record("conformer", name, **arrays))
    return lines


CONFORMER_V5_FF0 = ["ff0_ln_s0", "ff0_ln_b0", "ff0_w0", "ff0_b0", "ff0_w1", "ff0_b1"]
CONFORMER_V5_CONV = ["conv_ln_s0", "conv_ln_b0", "conv_w0", "conv_b0", "conv_w1", "conv_b1",
                     "conv_norm_s1", "conv_norm_b1", "conv_w2", "conv_b2"]
CONFORMER_V5_SELF = ["self_ln_s0", "self_ln_b0", "self_w_qkv", "self_b_qkv", "self_w", "self_b_qu",
                     "self_b_qv", "self_w_linear", "self_b_linear"]
CONFORMER_V5_FF1 = ["ff1_ln_s0", "ff1_ln_b0", "ff1_w0", "ff1_b0", "ff1_w1", "ff1_b1", "out_scale",
                    "out_bias"]


class ConformerV5:
    """The block with widths per module: ReLU feed-forwards scaled by
    `scale`, the gated depthwise convolution before the optional attention,
    a per-channel affine after the depthwise taps, and streaming through a
    convolution context of lpad + rpad rows and a residual context of rpad
    rows of x1."""

    def __init__(self, rng, D, F0, C, F1, Hd, lpad, rpad, mha, norm, heads, scale):
        self.D, self.C, self.Hd, self.lpad, self.rpad = D, C, Hd, lpad, rpad
        self.mha, self.norm, self.heads, self.scale = mha, norm, heads, scale
        K = lpad + rpad + 1
        shapes = {"ff0_w0": (D, F0), "ff0_b0": (F0,), "ff0_w1": (F0, D), "conv_w0": (D, 2 * C),
                  "conv_b0": (2 * C,), "conv_w1": (C * K,), "conv_b1": (C,),
                  "conv_norm_s1": (C,), "conv_norm_b1": (C,), "conv_w2": (C, D),
                  "self_w_qkv": (D, 3 * Hd), "self_b_qkv": (3 * Hd,), "self_w": (Hd, Hd),
                  "self_b_qu": (Hd,), "self_b_qv": (Hd,), "self_w_linear": (Hd, D),
                  "ff1_w0": (D, F1), "ff1_b0": (F1,), "ff1_w1": (F1, D)}
        self.names = CONFORMER_V5_FF0 + CONFORMER_V5_CONV + (CONFORMER_V5_SELF if mha else []) + \
            CONFORMER_V5_FF1
        self.p = {}
        for n in self.names:
            shape = shapes.get(n, (D,))
            if n.endswith("_s0") or n.endswith("_s1") or n == "out_scale":
                self.p[n] = 1 + rand32(rng, shape, 0.1)
            elif len(shape) == 2:
                self.p[n] = rand32(rng, shape, 1.0 / math.sqrt(shape[0]))
            else:
                self.p[n] = rand32(rng, shape, 0.3)

    def ff(self, v, k):
        p = self.p
        h = np.maximum(ln_rows(v, p["ff%d_ln_s0" % k], p["ff%d_ln_b0" % k]) @ p["ff%d_w0" % k] +
                       p["ff%d_b0" % k], 0)
        return v + self.scale * (h @ p["ff%d_w1" % k] + p["ff%d_b1" % k])

    def gated(self, x1):
        p, C = self.p, self.C
        g = ln_rows(x1, p["conv_ln_s0"], p["conv_ln_b0"]) @ p["conv_w0"] + p["conv_b0"]
        return g[:, :C] * sigmoid(g[:, C:])

    def after_conv(self, padded, r, pos):
        """Depthwise taps over the padded rows (R = len(r)), then the rest of
        the block on the R rows."""
        p, C, K = self.p, self.C, self.lpad + self.rpad + 1
        R = len(r)
        w = p["conv_w1"].reshape(C, K)
        y = np.array([[padded[t:t + K, ch] @ w[ch] for ch in range(C)] for t in range(R)])
        y = y.reshape(R, C) + p["conv_b1"]
        if self.norm == "batch_norm":
            y = y * p["conv_norm_s1"] + p["conv_norm_b1"]
        y = y * sigmoid(y)
        x2 = r + y @ p["conv_w2"] + p["conv_b2"]
        x3 = x2
        if self.mha and R:
            Hd, heads = self.Hd, self.heads
            qkv = ln_rows(x2, p["self_ln_s0"], p["self_ln_b0"]) @ p["self_w_qkv"] + p["self_b_qkv"]
            q, k, v = qkv[:, :Hd], qkv[:, Hd:2 * Hd], qkv[:, 2 * Hd:]
            pe = pos @ p["self_w"]
            P = len(pos)
            qu, qv = q + p["self_b_qu"], q + p["self_b_qv"]
            dk = Hd // heads
            ctx = np.zeros((R, Hd))
            for h in range(heads):
                c = slice(h * dk, (h + 1) * dk)
                cs = qu[:, c] @ k[:, c].T
                ps = qv[:, c] @ pe[:, c].T
                buf = np.concatenate([np.zeros((R, 1)), ps], axis=1).ravel()
                pr = np.array([[buf[R + i * P + j] for j in range(R)] for i in range(R)])
                ctx[:, c] = softmax_rows((cs + pr) / math.sqrt(dk)) @ v[:, c]
            x3 = x2 + ctx @ p["self_w_linear"] + p["self_b_linear"]
        x4 = self.ff(x3, 1) if R else x3
        return ln_rows(x4, p["out_scale"], p["out_bias"]) if R else np.zeros((0, self.D))

    def whole(self, x, pos):
        x1 = self.ff(x, 0)
        u = self.gated(x1)
        padded = np.concatenate([np.zeros((self.lpad, self.C)), u, np.zeros((self.rpad, self.C))])
        return self.after_conv(padded, x1, pos)

    def stream(self, x, chunks, pos):
        """Blocks START, MIDDLE ..., END: the rows each delivers."""
        lpad, rpad, C = self.lpad, self.rpad, self.C
        conv_ctx, res_ctx, at, out = None, None, 0, []
        for b, n in enumerate(chunks):
            last = b == len(chunks) - 1
            x1 = self.ff(x[at:at + n], 0)
            at += n
            u = self.gated(x1)
            if b == 0:
                padded = np.concatenate([np.zeros((lpad, C)), u])
                R = n - rpad
                r = x1[:R]
                both = x1
            else:
                padded = np.concatenate([conv_ctx, u])
                both = np.concatenate([res_ctx, x1])
                R = n + (rpad if last else 0)
                if last:
                    padded = np.concatenate([padded, np.zeros((rpad, C))])
                r = both[:R]
            conv_ctx = padded[len(padded) - (lpad + rpad):]
            res_ctx = both[len(both) - rpad:]
            out.append(self.after_conv(padded, r, pos))
        return out


def conformer_v5_cases(rng):
    lines = []
    for name, D, F0, C, F1, Hd, lpad, rpad, mha, norm, heads, scale, T, P, chunks in (
            ("attention_two_heads", 6, 10, 4, 8, 4, 2, 1, True, "batch_norm", 2, 0.5, 5, 9, None),
            ("one_frame_no_norm", 4, 6, 3, 5, 6, 0, 0, True, "none", 3, 0.7, 1, 1, None),
            ("conv_only_streamed", 5, 7, 3, 6, 0, 2, 2, False, "batch_norm", 1, 0.5, 12, 0,
             (5, 4, 3)),
            ("conv_only_uneven_pads", 5, 7, 3, 6, 0, 1, 3, False, "batch_norm", 1, 0.5, 11, 0,
             (4, 5, 2)),
            ("attention_streamed", 6, 8, 4, 7, 4, 1, 1, True, "batch_norm", 2, 0.5, 10, 19,
             (4, 3, 3)),
            ("conv_only_pads_past_4096", 2, 3, 2, 3, 0, 4100, 4097, False, "batch_norm", 1, 0.5,
             3, 0, None),
            # Three heads of two columns over a hidden width of 8: the last
            # two context columns have no head and stay zero.
            ("attention_heads3", 6, 10, 4, 8, 8, 2, 1, True, "batch_norm", 3, 0.5, 5, 9, None)):
        if name == "attention_heads3":
            rng = np.random.default_rng(1661)
        m = ConformerV5(rng, D, F0, C, F1, Hd, lpad, rpad, mha, norm, heads, scale)
        x = rand32(rng, (T, D))
        pos = rand32(rng, (P, Hd)) if mha else np.zeros((0, 0))
        arrays = {"D": D, "C": C, "Hd": Hd, "lpad": lpad, "rpad": rpad, "mha": int(mha),
                  "norm": int(norm == "batch_norm"), "heads": heads, "scale": scale, "T": T,
                  "P": P, "x": x, "pos": pos if mha else [0], "inputs": len(m.names),
                  "whole": m.whole(x, pos)}
        if chunks:
            arrays["chunks"] = chunks
            for k, o in enumerate(m.stream(x, chunks, pos)):
                arrays["rows%d" % k] = o if len(o) else [0]
                arrays["R%d" % k] = len(o)
        for i, n in enumerate(m.names):
            arrays["in%d" % (i + 1)] = m.p[n]
            arrays["in%d_dims" % (i + 1)] = m.p[n].shape
        lines.append(record("conformer_v5", name, **arrays))
    return lines


# --- attention decoder (beam search) -----------------------------------------

DECODER_BLOCK = ["w_query_self", "bias_query_self", "w_linear_self", "bias_linear_self",
                 "scale_self", "bias_self", "w_query_van", "bias_query_van", "w_memory",
                 "bias_memory", "w_linear_van", "bias_linear_van", "scale_van", "bias_van", "w_glu",
                 "bias_w_glu", "v_glu", "bias_v_glu", "w_ff", "bias_w_ff", "scale_ff", "bias_ff"]


def top_k(values, k):
    """The k best (value desc, then index desc) as (indices, values)."""
    order = sorted(range(len(values)), key=lambda i: (values[i], i), reverse=True)[:k]
    return order, [values[i] for i in order]


class BeamDecoder:
    """The beam decoder: N blocks of self-attention, memory attention and a
    gated feed-forward layer over H columns, M heads, the tied embedding
    [H, V] and a bias on the delivered rows."""

    def __init__(self, rng, H, M, N, V, D):
        self.H, self.M, self.N, self.V, self.D = H, M, N, V, D
        shapes = {"w_query_self": (H, 3 * H), "bias_query_self": (3 * H,), "w_linear_self": (H, H),
                  "w_query_van": (H, H), "w_memory": (D, 2 * H), "bias_memory": (2 * H,),
                  "w_linear_van": (H, H), "w_glu": (H, 4 * H), "bias_w_glu": (4 * H,),
                  "v_glu": (H, 4 * H), "bias_v_glu": (4 * H,), "w_ff": (4 * H, H)}
        self.emb = rand32(rng, (H, V), 0.6)
        self.blocks = []
        for _ in range(N):
            b = {}
            for n in DECODER_BLOCK:
                shape = shapes.get(n, (H,))
                if n.startswith("scale"):
                    b[n] = 1 + rand32(rng, shape, 0.1)
                elif len(shape) == 2:
                    b[n] = rand32(rng, shape, 1.0 / math.sqrt(shape[0]))
                else:
                    b[n] = rand32(rng, shape, 0.2)
            self.blocks.append(b)
        self.bias_output = rand32(rng, V, 0.3)

    def inputs(self):
        out = [("w_embedding", self.emb)]
        for b in self.blocks:
            out += [(n, b[n]) for n in DECODER_BLOCK]
        return out + [("bias_output", self.bias_output)]

    def attend(self, q, keys, values):
        d = self.H // self.M
        out = np.zeros(self.H)
        for h in range(self.M):
            c = slice(h * d, (h + 1) * d)
            w = softmax_rows((q[c] / math.sqrt(d)) @ keys[:, c].T)
            out[c] = w @ values[:, c]
        return out

    def step(self, enc, tokens, cache):
        """Newest position of one hypothesis: its log-probabilities and the
        block outputs of that position (cache[i] lists earlier ones)."""
        H = self.H
        t = len(tokens) - 1
        half = H // 2
        inc = math.log(100000.0) / (half - 1) if half > 1 else 0.0
        x = np.array([self.emb[:, tok] * math.sqrt(H) for tok in tokens])
        for p in range(t + 1):
            for j in range(half):
                a = p * math.exp(-j * inc)
                x[p, j] += math.sin(a)
                x[p, half + j] += math.cos(a)
        new = []
        for i, b in enumerate(self.blocks):
            X = x if i == 0 else np.array(cache[i - 1] + [new[i - 1]])
            qkv = X @ b["w_query_self"] + b["bias_query_self"]
            a = self.attend(qkv[t, :H], qkv[:, H:2 * H], qkv[:, 2 * H:])
            x1 = ln_rows(X[t] + a @ b["w_linear_self"] + b["bias_linear_self"], b["scale_self"],
                         b["bias_self"])
            P = enc @ b["w_memory"] + b["bias_memory"]
            av = self.attend(x1 @ b["w_query_van"] + b["bias_query_van"], P[:, :H], P[:, H:])
            x2 = ln_rows(x1 + av @ b["w_linear_van"] + b["bias_linear_van"], b["scale_van"],
                         b["bias_van"])
            g = (x2 @ b["w_glu"] + b["bias_w_glu"]) * sigmoid(x2 @ b["v_glu"] + b["bias_v_glu"])
            x3 = ln_rows(x2 + g @ b["w_ff"] + b["bias_w_ff"], b["scale_ff"], b["bias_ff"])
            new.append(x3)
        return np.log(softmax_rows(x3 @ self.emb)), new

    def fresh(self, B):
        return [{"tokens": [2], "cache": [[] for _ in range(self.N)], "rows": []}
                for _ in range(B)]

    def search(self, enc, hyps, t, max_len):
        """Steps from position t while t < max_len and a beam goes on; gives
        the beams, the scores, the step count and the smallest gap of any
        choice made."""
        B = len(hyps)
        scores = [0.0] + [-1000000.0] * (B - 1)
        finished = [False] * B
        gap = 1.0
        while t < max_len and not all(finished):
            ids, vals, outs = [], [], []
            for b in range(B):
                logp, new = self.step(enc, hyps[b]["tokens"], hyps[b]["cache"])
                outs.append((logp, new))
                order, top = top_k(list(logp), B + 1)
                gap = min(gap, top[B - 1] - top[B])
                order, top = order[:B], top[:B]
                if finished[b]:
                    order, top = [3] * B, [0.0] + [-1000000.0] * (B - 1)
                ids += order
                vals += [v + scores[b] for v in top]
            sel, best = top_k(vals, B + 1)
            gap = min([gap] + [best[j] - best[j + 1] for j in range(len(best) - 1)])
            sel, scores = sel[:B], best[:B]
            new_hyps = []
            for i in range(B):
                src = sel[i] // B
                h = hyps[src]
                logp, new = outs[src]
                tok = ids[sel[i]]
                new_hyps.append({"tokens": h["tokens"] + [tok],
                                 "cache": [h["cache"][k] + [new[k]] for k in range(self.N)],
                                 "rows": h["rows"] + [logp]})
                finished[i] = tok == 3
            hyps = new_hyps
            t += 1
        return hyps, scores, t, gap

    def pick(self, hyps, scores, t, alpha):
        lengths = []
        for j in range(len(hyps)):
            k = t
            while k > 0 and hyps[j]["tokens"][k] == 3:
                k -= 1
            lengths.append(k)
            scores[j] /= ((k + 6) / 6.0) ** alpha
        best = top_k(scores, 1)[0][0]
        return best, lengths[best]

    def rows_of(self, h, L):
        return np.array(h["rows"][:L]) + self.bias_output if L else np.zeros((0, self.V))

    def beam_search(self, enc, B, alpha, max_len):
        """Whole-utterance decoding; gives the delivered rows, the best
        tokens and the smallest gap of any choice made."""
        hyps, scores, t, gap = self.search(enc, self.fresh(B), 0, max_len)
        best, L = self.pick(hyps, scores, t, alpha)
        return self.rows_of(hyps[best], L), hyps[best]["tokens"][1:L + 1], gap

    def stream(self, enc, chunks, B, alpha, low, back):
        """Chunk by chunk with commits: the rows each call delivers."""
        prefix, committed, step, frames, gap, out = None, 0, 0, 0, 1.0, []
        for n in chunks:
            frames += n
            if step == 0:
                hyps = self.fresh(B)
            else:
                hyps = [{"tokens": prefix["tokens"][:step + 1],
                         "cache": [c[:step] for c in prefix["cache"]],
                         "rows": prefix["rows"][:step]} for _ in range(B)]
            hyps, scores, step, g = self.search(enc[:frames], hyps, step, frames)
            gap = min(gap, g)
            best, L = self.pick(hyps, scores, step, alpha)
            out.append(self.rows_of(hyps[best], L))
            if L <= low:
                if committed:
                    raise RuntimeError("restart after a commit")
                step = 0
            elif L - back <= committed:
                step = committed
            else:
                committed = step = L - back
                prefix = hyps[best]
        return out, gap


def decoder_cases():
    lines = []
    # Each case redraws until its choices win by a margin single precision
    # keeps, and until the hypothesis shows what the case is for: several
    # tokens, the end symbol at once (no rows), an end before the limit.
    for name, H, M, N, V, D, B, alpha, T, want in (
            ("beam3", 8, 2, 2, 9, 6, 3, 0.6, 7, lambda k: len(set(k)) >= 3),
            ("greedy_ends_at_once", 6, 3, 1, 7, 5, 1, 1.0, 4, lambda k: len(k) == 0),
            ("narrow_ends_early", 3, 1, 1, 5, 4, 2, -0.5, 3, lambda k: 1 <= len(k) < 6),
            # Three heads of two columns over a width of 8: the last two
            # context columns have no head and stay zero.
            ("beam3_heads3", 8, 3, 2, 9, 6, 3, 0.6, 7, lambda k: len(set(k)) >= 3)):
        for seed in range(700, 3000):
            rng = np.random.default_rng(seed)
            m = BeamDecoder(rng, H, M, N, V, D)
            enc = rand32(rng, (T, D))
            rows, tokens, gap = m.beam_search(enc, B, alpha, 6)
            if gap > 2e-3 and want(tokens):
                break
        else:
            raise RuntimeError(name)
        arrays = {"H": H, "M": M, "N": N, "V": V, "D": D, "B": B, "alpha": alpha, "T": T,
                  "enc": enc, "rows": rows if len(rows) else [0], "L": len(tokens),
                  "tokens": tokens if tokens else [-1]}
        for i, (n, v) in enumerate(m.inputs()):
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        arrays["inputs"] = len(m.inputs())
        lines.append(record("beam_decoder", name, **arrays))
    # Streaming: chunks of 3, 4, 4 and 3 frames with commits (low-water mark
    # 2, back-off 1), and the whole utterance in one call.
    H, M, N, V, D, B, alpha, T = 8, 2, 2, 9, 6, 3, 0.6, 14
    chunks, low, back = (3, 4, 4, 3), 2, 1
    for seed in range(1300, 3000):
        rng = np.random.default_rng(seed)
        m = BeamDecoder(rng, H, M, N, V, D)
        enc = rand32(rng, (T, D))
        try:
            outs, gap = m.stream(enc, chunks, B, alpha, low, back)
        except RuntimeError:
            continue
        whole, tokens, gap2 = m.beam_search(enc, B, alpha, T)
        if min(gap, gap2) > 2e-3 and min(len(o) for o in outs[1:]) > low:
            break
    else:
        raise RuntimeError("stream")
    arrays = {"H": H, "M": M, "N": N, "V": V, "D": D, "B": B, "alpha": alpha, "T": T,
              "enc": enc, "chunks": chunks, "low": low, "back": back, "whole": whole,
              "whole_L": len(whole), "inputs": len(m.inputs())}
    for k, o in enumerate(outs):
        arrays["rows%d" % k] = o if len(o) else [0]
        arrays["L%d" % k] = len(o)
    for i, (n, v) in enumerate(m.inputs()):
        arrays["in%d" % (i + 1)] = v
        arrays["in%d_dims" % (i + 1)] = v.shape
    lines.append(record("stream_decoder", "chunks", **arrays))
    return lines


DECODER_V2_BLOCK = ["w_glu_0", "bias_w_glu_0", "v_glu_0", "bias_v_glu_0", "w_ff_0", "bias_w_ff_0",
                    "scale_ff_0", "bias_ff_0", "w_qkv", "bias_qkv", "w_linear_self",
                    "bias_linear_self", "scale_self", "bias_self", "w_q", "bias_q", "w_kv",
                    "bias_kv", "w_linear_van", "bias_linear_van", "scale_van", "bias_van",
                    "w_glu_1", "bias_w_glu_1", "v_glu_1", "bias_v_glu_1", "w_ff_1",
                    "bias_w_ff_1", "scale_ff_1", "bias_ff_1"]


class DecoderV2:
    """The whole-utterance beam decoder with feed-forward modules before and
    after the attentions (gated linear units or swish), fused projections,
    start symbol 2, end symbol 3 and the length penalty exponent 1.6."""

    def __init__(self, rng, H, M, N, V, E, F0, F1, glu):
        self.H, self.M, self.N, self.V, self.E, self.glu = H, M, N, V, E, glu
        self.names = [n for n in DECODER_V2_BLOCK if glu or "v_glu" not in n]
        shapes = {"w_glu_0": (H, F0), "bias_w_glu_0": (F0,), "v_glu_0": (H, F0),
                  "bias_v_glu_0": (F0,), "w_ff_0": (F0, H), "w_qkv": (H, 3 * H),
                  "bias_qkv": (3 * H,), "w_linear_self": (H, H), "w_q": (H, H),
                  "w_kv": (E, 2 * H), "bias_kv": (2 * H,), "w_linear_van": (H, H),
                  "w_glu_1": (H, F1), "bias_w_glu_1": (F1,), "v_glu_1": (H, F1),
                  "bias_v_glu_1": (F1,), "w_ff_1": (F1, H)}
        self.emb = rand32(rng, (H, V), 0.8)
        self.blocks = []
        for _ in range(N):
            b = {}
            for n in self.names:
                shape = shapes.get(n, (H,))
                if n.startswith("scale"):
                    b[n] = 1 + rand32(rng, shape, 0.1)
                elif len(shape) == 2:
                    b[n] = rand32(rng, shape, 1.2 / math.sqrt(shape[0]))
                else:
                    b[n] = rand32(rng, shape, 0.3)
            self.blocks.append(b)

    def inputs(self):
        out = [("w_embedding", self.emb)]
        for b in self.blocks:
            out += [(n, b[n]) for n in self.names]
        return out

    def attend(self, q, keys, values):
        d = self.H // self.M
        out = np.zeros(self.H)
        for h in range(self.M):
            c = slice(h * d, (h + 1) * d)
            w = softmax_rows((q[c] / math.sqrt(d)) @ keys[:, c].T)
            out[c] = w @ values[:, c]
        return out

    def step(self, enc, token, s, cache):
        """One slot's step: log-probabilities and the new (key, value) row
        of every block; cache[b] lists the earlier rows."""
        H = self.H
        half = H // 2
        inc = math.log(100000.0) / (half - 1) if half > 1 else 0.0
        x = self.emb[:, token] * math.sqrt(H)
        x = x.copy()
        for j in range(half):
            a = s * math.exp(-j * inc)
            x[j] += math.sin(a)
            x[half + j] += math.cos(a)
        new = []
        for i, b in enumerate(self.blocks):
            def ff(v, k):
                t1 = v @ b["w_glu_%d" % k] + b["bias_w_glu_%d" % k]
                gate = v @ b["v_glu_%d" % k] + b["bias_v_glu_%d" % k] if self.glu else t1
                return (t1 * sigmoid(gate)) @ b["w_ff_%d" % k] + b["bias_w_ff_%d" % k]
            x = ln_rows(x + 0.5 * ff(x, 0), b["scale_ff_0"], b["bias_ff_0"])
            qkv = x @ b["w_qkv"] + b["bias_qkv"]
            keys = np.array([r[0] for r in cache[i]] + [qkv[H:2 * H]])
            values = np.array([r[1] for r in cache[i]] + [qkv[2 * H:]])
            new.append((qkv[H:2 * H], qkv[2 * H:]))
            a = self.attend(qkv[:H], keys, values)
            x = ln_rows(x + a @ b["w_linear_self"] + b["bias_linear_self"], b["scale_self"],
                        b["bias_self"])
            P = enc @ b["w_kv"] + b["bias_kv"]
            e = self.attend(x @ b["w_q"] + b["bias_q"], P[:, :H], P[:, H:])
            x = ln_rows(x + e @ b["w_linear_van"] + b["bias_linear_van"], b["scale_van"],
                        b["bias_van"])
            x = ln_rows(x + 0.5 * ff(x, 1), b["scale_ff_1"], b["bias_ff_1"])
        return np.log(softmax_rows(x @ self.emb)), new

    def decode(self, enc, B, max_len):
        """The run: the delivered ids, the first step at which every slot had
        ended (or max_len) and the smallest gap of any choice made."""
        tokens, scores, lengths = [2] * B, [0.0] + [-1e10] * (B - 1), [0] * B
        caches = [[[] for _ in range(self.N)] for _ in range(B)]
        tok_hist, par_hist, gap, s = [], [], 1.0, 0
        while s < max_len and not all(t == 3 for t in tokens):
            outs = [self.step(enc, tokens[c], s, caches[c]) for c in range(B)]
            tok_hist.append(list(tokens))
            ids, vals = [], []
            for c in range(B):
                order, top = top_k(list(outs[c][0]), B + 1)
                if tokens[c] == 3:
                    order, top = [3] * B, [0.0] + [-1e10] * (B - 1)
                else:
                    gap = min(gap, top[B - 1] - top[B])
                ids += order[:B]
                vals += [v + scores[c] for v in top[:B]]
            sel, best = top_k(vals, B + 1)
            gap = min([gap] + [best[j] - best[j + 1] for j in range(B) if best[j + 1] > -1e9])
            sel = sel[:B]
            parents = [m // B for m in sel]
            tokens = [ids[m] for m in sel]
            scores = [vals[m] for m in sel]
            lengths = [lengths[p] + (ids[m] != 3) for p, m in zip(parents, sel)]
            caches = [[caches[p][k] + [outs[p][1][k]] for k in range(self.N)] for p in parents]
            par_hist.append(parents)
            s += 1
        pen = [scores[c] / ((lengths[c] + 6) / 6.0) ** 1.6 for c in range(B)]
        order, top = top_k(pen, 2)
        gap = min(gap, top[0] - top[1]) if top[1] > -1e9 else gap
        best = order[0]
        L = min(max(lengths), max_len - 1)
        out = [0] * max_len
        a = par_hist[L][best]
        for u in range(L, 0, -1):
            out[u - 1] = tok_hist[u][a]
            a = par_hist[u - 1][a]
        return out[:min(lengths[best], max_len - 1)], out[:L], s, gap


def decoder_v2_cases():
    lines = []
    # Redrawn until every choice wins by a margin single precision keeps and
    # the hypothesis shows what the case is for.
    for name, H, M, N, V, E, F0, F1, glu, B, scale, T, want in (
            ("glu_beam3", 8, 2, 2, 9, 6, 12, 10, True, 3, 1, 7,
             lambda ids, steps: len(ids) >= 2 and steps < 7 and len(set(ids)) >= 2),
            ("swish_beam2", 6, 3, 1, 7, 5, 8, 6, False, 2, 2, 4,
             lambda ids, steps: len(ids) >= 2 and len(set(ids)) >= 2),
            ("narrow_never_ends", 3, 1, 1, 6, 4, 4, 4, True, 2, 1, 5,
             lambda ids, steps: steps == 5 and len(ids) == 4)):
        for seed in range(900, 4000):
            rng = np.random.default_rng(seed)
            m = DecoderV2(rng, H, M, N, V, E, F0, F1, glu)
            enc = rand32(rng, (T, E))
            ids, rows, steps, gap = m.decode(enc, B, scale * T)
            if gap > 2e-3 and want(ids, steps):
                break
        else:
            raise RuntimeError(name)
        arrays = {"H": H, "M": M, "N": N, "V": V, "E": E, "B": B, "glu": int(glu),
                  "scale": scale, "T": T, "enc": enc, "L": len(ids),
                  "ids": ids if ids else [-1], "rows": rows if rows else [-1],
                  "inputs": len(m.inputs())}
        for i, (n, v) in enumerate(m.inputs()):
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        lines.append(record("decoder_v2", name, **arrays))
    return lines


TRANSFORMER_BLOCK = ["w_self_qkv", "bias_self_qkv", "w_self_linear", "bias_self_linear",
                     "scale_self", "b_self", "w_van_q", "bias_van_q", "w_van_kv", "bias_van_kv",
                     "w_van_linear", "bias_van_linear", "scale_van", "b_van", "w_glu",
                     "bias_w_glu", "v_glu", "bias_v_glu", "w_ff", "bias_w_ff", "scale_ff",
                     "bias_ff"]


class TransformerStepDecoder:
    """The step decoder of streamed translation: the caller's tokens and
    parents per step; chunk token `cos` widens the visible frames by one
    package, is masked out of later self-attention, does not count as a
    position and keeps the block-0 row of the step before."""

    def __init__(self, rng, H, M, N, V, D, cos, package, downsample):
        self.H, self.M, self.N, self.V = H, M, N, V
        self.cos, self.package, self.downsample = cos, package, downsample
        shapes = {"w_self_qkv": (H, 3 * H), "bias_self_qkv": (3 * H,), "w_self_linear": (H, H),
                  "w_van_q": (H, H), "w_van_kv": (D, 2 * H), "bias_van_kv": (2 * H,),
                  "w_van_linear": (H, H), "w_glu": (H, 4 * H), "bias_w_glu": (4 * H,),
                  "v_glu": (H, 4 * H), "bias_v_glu": (4 * H,), "w_ff": (4 * H, H)}
        self.emb = rand32(rng, (H, V), 0.8)
        self.blocks = []
        for _ in range(N):
            b = {}
            for n in TRANSFORMER_BLOCK:
                shape = shapes.get(n, (H,))
                if n.startswith("scale"):
                    b[n] = 1 + rand32(rng, shape, 0.1)
                elif len(shape) == 2:
                    b[n] = rand32(rng, shape, 1.2 / math.sqrt(shape[0]))
                else:
                    b[n] = rand32(rng, shape, 0.3)
            self.blocks.append(b)
        self.hyps = []

    def inputs(self):
        out = [("w_embedding", self.emb)]
        for b in self.blocks:
            out += [(n, b[n]) for n in TRANSFORMER_BLOCK]
        return out

    def attend(self, q, keys, values, masked):
        d = self.H // self.M
        out = np.zeros(self.H)
        if len(keys) == 0:
            return out  # nothing to attend to: an empty weighted sum
        for h in range(self.M):
            c = slice(h * d, (h + 1) * d)
            w = (q[c] / math.sqrt(d)) @ keys[:, c].T + np.where(masked, -1e9, 0.0)
            out[c] = softmax_rows(w) @ values[:, c]
        return out

    def step(self, s, tokens, parents, enc):
        H = self.H
        if s > 0:
            self.hyps = [{"hist": list(self.hyps[p]["hist"]),
                          "cache": [list(c) for c in self.hyps[p]["cache"]],
                          "chunk": self.hyps[p]["chunk"]} for p in parents]
        else:
            self.hyps = [{"hist": [], "cache": [[] for _ in range(self.N)], "chunk": None}
                         for _ in tokens]
        out = []
        half = H // 2
        inc = 11.512925 / (half - 1) if half > 1 else 0.0
        for h, tok in enumerate(tokens):
            hy = self.hyps[h]
            hy["hist"].append(tok)
            k = hy["hist"].count(self.cos)
            masked = np.array([t < s and v == self.cos for t, v in enumerate(hy["hist"])])
            pos = s - k
            visible = -(-(k + 1) * self.package // self.downsample)
            x = self.emb[:, tok] * math.sqrt(H)
            x = x.copy()
            for i in range(half):
                a = pos * math.exp(-i * inc)
                x[i] += math.sin(a)
                x[half + i] += math.cos(a)
            for i, b in enumerate(self.blocks):
                qkv = x @ b["w_self_qkv"] + b["bias_self_qkv"]
                hy["cache"][i].append((qkv[H:2 * H], qkv[2 * H:]))
                keys = np.array([r[0] for r in hy["cache"][i]])
                values = np.array([r[1] for r in hy["cache"][i]])
                a = self.attend(qkv[:H], keys, values, masked)
                y = ln_rows(x + a @ b["w_self_linear"] + b["bias_self_linear"], b["scale_self"],
                            b["b_self"])
                if i == 0:
                    if s > 0 and tok == self.cos:
                        y = hy["chunk"]
                    hy["chunk"] = y
                kv = enc @ b["w_van_kv"] + b["bias_van_kv"]
                e = self.attend(y @ b["w_van_q"] + b["bias_van_q"], kv[:, :H], kv[:, H:],
                                np.arange(len(enc)) >= visible)
                z = ln_rows(y + e @ b["w_van_linear"] + b["bias_van_linear"], b["scale_van"],
                            b["b_van"])
                g = (z @ b["w_glu"] + b["bias_w_glu"]) * sigmoid(z @ b["v_glu"] + b["bias_v_glu"])
                x = ln_rows(z + g @ b["w_ff"] + b["bias_w_ff"], b["scale_ff"], b["bias_ff"])
            out.append(np.log(softmax_rows(x @ self.emb)))
        return np.array(out)


def transformer_step_cases(rng):
    # Frames arrive 3, then 4 more before step 2, then none; chunk token 4,
    # packages of 4 input frames, 2 input frames an encoder frame: a
    # hypothesis with k closed chunks sees 2 (k + 1) frames.
    H, M, N, V, D, cos, package, down = 8, 2, 2, 7, 5, 4, 4, 2
    m = TransformerStepDecoder(rng, H, M, N, V, D, cos, package, down)
    enc = rand32(rng, (7, D))
    steps = [(3, [1, 4, 2], []), (3, [4, 3, 4], [0, 1, 2]), (7, [4, 5, 1], [1, 1, 0]),
             (7, [6, 4], [2, 0])]
    arrays = {"H": H, "M": M, "N": N, "V": V, "D": D, "cos": cos, "package": package,
              "down": down, "enc": enc, "steps": len(steps), "inputs": len(m.inputs())}
    for s, (frames, tokens, parents) in enumerate(steps):
        arrays["frames%d" % s] = frames
        arrays["tokens%d" % s] = tokens
        arrays["parents%d" % s] = parents if parents else [-1]
        arrays["out%d" % s] = m.step(s, tokens, parents, enc[:frames])
    for i, (n, v) in enumerate(m.inputs()):
        arrays["in%d" % (i + 1)] = v
        arrays["in%d_dims" % (i + 1)] = v.shape
    lines = [record("transformer_step", "chunks", **arrays)]
    # The same steps behind a streamed encoder layer of width 4: chunks of
    # 3 and 4 frames encode as the whole stream does.
    E, F = 4, 8
    m = TransformerStepDecoder(rng, H, M, 1, V, E, cos, package, down)
    p = encoder_block_params(rng, E, F)
    x = rand32(rng, (7, E))
    enc = encoder_block_ref(x, p, M, True)
    arrays = {"H": H, "M": M, "N": 1, "V": V, "D": E, "cos": cos, "package": package,
              "down": down, "enc": x, "steps": len(steps), "inputs": len(m.inputs())}
    for s, (frames, tokens, parents) in enumerate(steps):
        arrays["frames%d" % s] = frames
        arrays["tokens%d" % s] = tokens
        arrays["parents%d" % s] = parents if parents else [-1]
        arrays["out%d" % s] = m.step(s, tokens, parents, enc[:frames])
    for i, (n, v) in enumerate(m.inputs()):
        arrays["in%d" % (i + 1)] = v
        arrays["in%d_dims" % (i + 1)] = v.shape
    for i, n in enumerate(ENCODER_BLOCK):
        arrays["enc%d" % (i + 1)] = p[n]
        arrays["enc%d_dims" % (i + 1)] = p[n].shape
    lines.append(record("transformer_step", "behind_an_encoder", **arrays))
    # The decoder that takes the whole encoder output at once: every step
    # sees all 7 frames, within the chunks its history has closed.
    m = TransformerStepDecoder(rng, H, M, N, V, D, cos, package, down)
    enc = rand32(rng, (7, D))
    arrays = {"H": H, "M": M, "N": N, "V": V, "D": D, "cos": cos, "package": package,
              "down": down, "enc": enc, "steps": len(steps), "inputs": len(m.inputs())}
    for s, (_, tokens, parents) in enumerate(steps):
        arrays["frames%d" % s] = 7
        arrays["tokens%d" % s] = tokens
        arrays["parents%d" % s] = parents if parents else [-1]
        arrays["out%d" % s] = m.step(s, tokens, parents, enc)
    for i, (n, v) in enumerate(m.inputs()):
        arrays["in%d" % (i + 1)] = v
        arrays["in%d_dims" % (i + 1)] = v.shape
    lines.append(record("transformer_step", "whole_input", **arrays))
    # Steps before the first encode call attend to no frame: their
    # cross-attention adds only its output bias; the frames cached later
    # join from the step after.
    rng = np.random.default_rng(2159)
    m = TransformerStepDecoder(rng, H, M, N, V, D, cos, package, down)
    enc = rand32(rng, (3, D))
    steps = [(0, [1, 4, 2], []), (0, [3, 2, 4], [1, 0, 2]), (3, [4, 5, 1], [0, 0, 2])]
    arrays = {"H": H, "M": M, "N": N, "V": V, "D": D, "cos": cos, "package": package,
              "down": down, "enc": enc, "steps": len(steps), "inputs": len(m.inputs())}
    for s, (frames, tokens, parents) in enumerate(steps):
        arrays["frames%d" % s] = frames
        arrays["tokens%d" % s] = tokens
        arrays["parents%d" % s] = parents if parents else [-1]
        arrays["out%d" % s] = m.step(s, tokens, parents, enc[:frames])
    for i, (n, v) in enumerate(m.inputs()):
        arrays["in%d" % (i + 1)] = v
        arrays["in%d_dims" % (i + 1)] = v.shape
    lines.append(record("transformer_step", "before_frames", **arrays))
    return lines


ENCODER_BLOCK = ["w_query", "b_query", "w_linear", "b_linear", "s_self", "b_self", "w_glu",
                 "b_w_glu", "v_glu", "b_v_glu", "w_ff", "b_ff", "s_norm_ff", "b_norm_ff"]


def encoder_block_params(rng, D, F):
    shapes = {"w_query": (D, 3 * D), "b_query": (3 * D,), "w_linear": (D, D), "w_glu": (D, F),
              "b_w_glu": (F,), "v_glu": (D, F), "b_v_glu": (F,), "w_ff": (F, D)}
    p = {}
    for n in ENCODER_BLOCK:
        shape = shapes.get(n, (D,))
        if n.startswith("s_"):
            p[n] = 1 + rand32(rng, shape, 0.1)
        elif len(shape) == 2:
            p[n] = rand32(rng, shape, 1.2 / math.sqrt(shape[0]))
        else:
            p[n] = rand32(rng, shape, 0.3)
    return p


def encoder_block_ref(x, p, heads, causal):
    T, D = x.shape
    qkv = x @ p["w_query"] + p["b_query"]
    q, k, v = qkv[:, :D], qkv[:, D:2 * D], qkv[:, 2 * D:]
    d = D // heads
    att = np.zeros((T, D))
    mask = np.triu(np.full((T, T), -1e9), 1) if causal else np.zeros((T, T))
    for h in range(heads):
        c = slice(h * d, (h + 1) * d)
        att[:, c] = softmax_rows((q[:, c] / math.sqrt(d)) @ k[:, c].T + mask) @ v[:, c]
    x1 = ln_rows(x + att @ p["w_linear"] + p["b_linear"], p["s_self"], p["b_self"])
    g = (x1 @ p["w_glu"] + p["b_w_glu"]) * sigmoid(x1 @ p["v_glu"] + p["b_v_glu"])
    return ln_rows(x1 + g @ p["w_ff"] + p["b_ff"], p["s_norm_ff"], p["b_norm_ff"])


def encoder_block_cases(rng):
    lines = []
    # A whole sequence; a stream of 4 + 4 frames; a stream past the caches'
    # 512 rows. A streamed frame sees the stream up to itself.
    for name, D, F, heads, T, causal in (("whole", 8, 24, 2, 5, False),
                                          ("stream", 8, 32, 4, 8, True),
                                          ("long_stream", 4, 8, 2, 600, True)):
        p = encoder_block_params(rng, D, F)
        x = rand32(rng, (T, D))
        arrays = {"D": D, "F": F, "heads": heads, "T": T, "x": x,
                  "y": encoder_block_ref(x, p, heads, causal)}
        for i, n in enumerate(ENCODER_BLOCK):
            arrays["in%d" % (i + 1)] = p[n]
            arrays["in%d_dims" % (i + 1)] = p[n].shape
        lines.append(record("encoder_block", name, **arrays))
    return lines


def fft_window_ref(n, w, librosa, periodic):
    c = np.zeros(n)
    if librosa:
        o = (n - w) // 2
        for i in range(w):
            c[o + i] = math.cos((i * 2 * math.pi) / w - math.pi) * 0.5 + 0.5
        return np.vectorize(f32)(c)
    D = w if periodic else w - 1
    for i in range(w):
        c[i] = 1.0 if D == 0 else 0.5400000214576721 - 0.4599999785423279 * math.cos(i * (2 * math.pi / D))
    return np.vectorize(f32)(c)


def wpe_ref(Y, T, C, B, miu):
    """Dereverberates the spectra Y [T*C, B] in place order: frame by
    frame, bin by bin, ten taps of delay 2 over all channels."""
    Y = Y.copy()
    G = np.zeros((B, 10 * C, C), dtype=complex)
    buf = np.zeros((B, 12 * C), dtype=complex)
    for t in range(T):
        for f in range(B):
            b = buf[f]
            X = np.array([Y[t * C + ch, f] - (G[f][:, ch] * b[:10 * C]).sum() for ch in range(C)])
            P = (X.imag ** 2).sum() + (X.real ** 2).sum()
            E = (b[:10 * C].real ** 2).sum() + (b[:10 * C].imag ** 2).sum()
            step = miu / math.sqrt(E * (0.5 * P) + 1e-9)
            for ch in range(C):
                G[f][:, ch] += (step * X[ch]) * np.conj(b[:10 * C])
            b[:10 * C] = b[C:11 * C].copy()
            for ch in range(C):
                b[10 * C + ch] = Y[t * C + ch, f]
                Y[t * C + ch, f] = X[ch]
    return Y


def fft_cases(rng):
    lines = []
    for N in (2, 4, 8, 16, 32, 64, 128, 256, 512, 1024):
        x = rand32(rng, (3, N))
        y = np.fft.rfft(x.astype(np.float64), axis=1)
        lines.append(record("rfft", "n%d" % N, N=N, x=x, re=y.real, im=y.imag))
    # Framing: channels, windows, padding, the input scale.
    for name, N, W, C, T, hamming, librosa, periodic, norm in (
            ("hamming_padded", 16, 12, 2, 3, 1, 0, 0, 0),
            ("periodic_scaled", 8, 8, 1, 2, 1, 0, 1, 1),
            ("librosa", 16, 10, 2, 2, 1, 1, 0, 0),
            ("plain_padded", 8, 5, 1, 2, 0, 0, 0, 0),
            ("librosa_unwindowed", 16, 10, 1, 2, 0, 1, 0, 0)):
        L = N if librosa else W
        x = rand32(rng, (T, C * L)) * (20000.0 if norm else 1.0)
        x = np.vectorize(f32)(x)
        v = x.reshape(T * C, L) * (3.0517578125e-05 if norm else 1.0)
        win = fft_window_ref(N, W, librosa, periodic)
        frames = np.zeros((T * C, N))
        if hamming:
            frames[:, :L] = v * win[:L]
        else:
            frames[:, :W] = v[:, :W]
        y = np.fft.rfft(frames, axis=1)
        lines.append(record("fft_frames", name, N=N, W=W, C=C, T=T, hamming=hamming,
                            librosa=librosa, periodic=periodic, norm=norm, x=x, re=y.real,
                            im=y.imag))
    # Dereverberation over six frames of two channels.
    N, C, T, miu = 8, 2, 6, 0.05
    x = rand32(rng, (T, C * N))
    plain = np.fft.rfft(x.reshape(T * C, N).astype(np.float64), axis=1)
    y = wpe_ref(plain, T, C, N // 2 + 1, miu)
    lines.append(record("fft_wpe", "two_channels", N=N, C=C, T=T, miu=miu, x=x, re=y.real,
                        im=y.imag, plain_re=plain.real, plain_im=plain.imag))
    return lines


def tts_edges(top, F, nfft, sr):
    """Bin edges of the "tts" filters in double precision. The last edge is
    exactly nfft // 2 + 1 in exact arithmetic, so truncating a rounded value
    would let one ulp of log10 drop the last bin: a position within a
    millionth below an integer counts as that integer."""
    step = top / (F + 1)
    return [math.floor(700.0 * (10.0 ** (i * step / 2595.0) - 1.0) * (nfft + 2) / sr + 1e-6)
            for i in range(F + 2)]


def fbank_bank(nfft, F, low, high, sr, kind):
    B = nfft // 2 + 1
    bank = np.zeros((F, B), dtype=np.float32)
    s32 = np.float32
    if kind == "score":
        mel = lambda f: s32(1127.0) * np.log(s32(f) / s32(700.0) + s32(1.0))
        width = s32(sr) / s32(nfft)
        lo, hi = mel(s32(low)), mel(s32(high))
        delta = (hi - lo) / s32(F + 1)
        bins = [mel(s32(b) * width) for b in range(B)]
        empty = []
        for m in range(F):
            left = s32(m) * delta + lo
            centre = left + delta
            right = centre + delta
            for b, v in enumerate(bins):
                if left < v < right:
                    bank[m, b] = (v - left) / (centre - left) if v <= centre else \
                        (right - v) / (right - centre)
            if not bank[m].any():
                empty.append(m)
        for m in empty:
            bank[m] = bank[empty[-1] + 1]
        return bank, empty
    edges = tts_edges(2595.0 * math.log10(0.5 * sr / 700.0 + 1.0), F, nfft, sr)
    for m in range(1, F + 1):
        lo, mid, hi = edges[m - 1], edges[m], edges[m + 1]
        for b in range(max(lo, 0), min(mid, B)):
            bank[m - 1, b] = (b - lo) / (mid - lo)
        for b in range(max(mid, 0), min(hi, B)):
            bank[m - 1, b] = (hi - b) / (hi - mid)
    return bank, []


def fbank_cases(rng):
    lines = []
    for name, nfft, F, low, high, sr, k, power, log, htk, kind in (
            ("score_512", 512, 23, 20, 7600, 16000, 1, 1, 1, 1, "score"),
            ("score_511_magnitude", 511, 10, 0, 8000, 16000, 3, 0, 1, 0, "score"),
            ("score_empty_low_filters", 64, 30, 0, 8000, 16000, 1, 1, 1, 1, "score"),
            ("tts_512_raw", 512, 20, 0, 1, 22050, 2, 1, 0, 0, "tts"),
            ("tts_511_htk_floor", 511, 12, 0, 1, 16000, 1, 0, 0, 1, "tts")):
        bank, empty = fbank_bank(nfft, F, low, high, sr, kind)
        B = nfft // 2 + 1
        T = 2
        x = rand32(rng, (T, k * B * 2), 3.0)
        c = x[:, 0::2] + 1j * x[:, 1::2]
        spec = (np.abs(c) ** 2 if power else np.hypot(c.real + 1e-6, c.imag)).reshape(T * k, B)
        y = spec @ bank.T.astype(np.float64)
        if log:
            y = np.log(np.clip(y, 1.0 if htk else 1.1920929e-07, 3.4028235e38))
        elif htk:
            y = np.clip(y, 1.0, 3.4028235e38)
        lines.append(record("fbank", name, nfft=nfft, F=F, low=low, high=high, sr=sr, k=k,
                            power=power, log=log, htk=htk, tts=int(kind == "tts"), x=x,
                            y=y.reshape(T, k * F), empty=empty if empty else [-1]))
    return lines


def sentence_embedding_cases(rng):
    lines = []
    for name, N, u, a, r, O, bias in (("three_hops", 6, 5, 4, 3, 7, 1), ("one_frame", 1, 4, 3, 2, 5, 0)):
        x = rand32(rng, (N, u))
        w_s1 = rand32(rng, (a, u), 0.6)
        w_s2 = rand32(rng, (r, a), 0.6)
        w = rand32(rng, (r * u, O), 0.4)
        b = rand32(rng, O, 0.2)
        A = softmax_rows(w_s2 @ np.tanh(w_s1 @ x.T))
        row = (A @ x).reshape(-1) @ w + (b if bias else 0)
        y = np.zeros((N, O))
        y[N - 1] = row
        lines.append(record("sentence_embedding", name, N=N, u=u, a=a, r=r, O=O, bias=bias, x=x,
                            w_s1=w_s1, w_s2=w_s2, w=w, b=b, y=y))
    return lines


def attention_kernel_cases(rng):
    """Masked scaled attention over transposed values: query j sees keys
    0 .. j + offset + look_ahead, the first hidden column taken as an unsigned
    32-bit number; hidden scores are the lowest float before the softmax.
    Keys and values carry extra rows and columns that must not be read;
    output columns that no head covers are zero."""
    lines = []
    lowest = -3.4028234663852886e38
    for name, Tq, Tk, D, H, off, la in (("causal", 5, 5, 4, 2, 0, 0),
                                         ("offset_look_ahead", 3, 7, 6, 3, 2, 1),
                                         ("nothing_hidden", 4, 4, 4, 1, 1, 5),
                                         ("negative_first_column", 4, 5, 4, 2, -3, 0),
                                         ("uneven_heads", 3, 4, 7, 3, 0, 1)):
        q = rand32(rng, (Tq, D))
        k = rand32(rng, (Tk + 2, D))
        vt = rand32(rng, (D, Tk + 3))
        dh = D // H
        scale = f32(1.0 / f32(math.sqrt(f32(dh))))
        qs = np.vectorize(f32)(q * scale)
        out = np.zeros((Tq, D))
        for i in range(H):
            c = slice(i * dh, (i + 1) * dh)
            sc = qs[:, c] @ k[:Tk, c].T
            for j in range(Tq):
                first = (j + off + la + 1) % (1 << 32)
                if first < Tk:
                    sc[j, first:] = lowest
            w = softmax_rows(sc)
            out[:, c] = w @ vt[c, :Tk].T
        lines.append(record("attention_kernel", name, Tq=Tq, Tk=Tk, D=D, H=H, off=off, la=la, q=q,
                            k=k, vt=vt, qs=qs, out=out, scores=w))
    return lines


def layer_norm_rows32(y, s, b, eps):
    """Single-precision layer normalisation, sums left to right."""
    out = np.zeros_like(y)
    for r in range(y.shape[0]):
        x = y[r].astype(F)
        m = F(0)
        for v in x:
            m = F(m + v)
        m = F(m / F(len(x)))
        q = F(0)
        for v in x:
            q = F(q + F(v - m) * F(v - m))
        d = F(np.sqrt(F(F(q / F(len(x))) + F(eps))))
        out[r] = [F(F(F(v - m) / d) * F(s[j])) + F(b[j]) for j, v in enumerate(x)]
    return out


def embed_bert_cases(rng):
    """Word + segment + position rows (ids truncated toward zero), then a
    layer normalisation; the second form without segments and with tanh."""
    lines = []
    for name, N, D, V0, V1, V2, segments, eps in (("seven", 4, 5, 6, 2, 6, [0, 1.9, 1, 0], 1e-6),
                                                  ("six", 3, 4, 5, 3, 3, None, 1e-3)):
        ids = [3.7, 0, V0 - 1, 2][:N]
        w0, w1, w2 = (rand32(rng, (V, D)) for V in (V0, V1, V2))
        s, b = rand32(rng, D, 0.5) + 1, rand32(rng, D, 0.2)
        seg = [int(v) for v in segments] if segments else [0] * N
        y = np.array([F(F(F(w0[int(ids[i])]) + F(w1[seg[i]])) + F(w2[i])) for i in range(N)])
        y = layer_norm_rows32(y, s, b, eps)
        lines.append(record("embed_bert", name, N=N, D=D, eps=eps, ids=ids, seg=segments or [-1],
                            w0=w0, w1=w1, w2=w2, V0=V0, V1=V1, V2=V2, s=s, b=b, y=y))
    N, D, V0, V1 = 3, 4, 5, 4
    ids = [4, 1.2, 0]
    w0, w1 = rand32(rng, (V0, D)), rand32(rng, (V1, D))
    s, b = rand32(rng, D, 0.5) + 1, rand32(rng, D, 0.2)
    y = np.array([F(F(w0[int(ids[i])]) + F(w1[i])) for i in range(N)])
    y = np.tanh(layer_norm_rows32(y, s, b, 1e-6))
    lines.append(record("embed_bert", "v2_tanh", N=N, D=D, eps=1e-6, ids=ids, w0=w0, w1=w1, V0=V0,
                        V1=V1, s=s, b=b, y=y))
    return lines


def second_order_diff_cases(rng):
    """Whole utterances: L context rows, the frames, R rows (zero in v1, the
    first and last frame repeated in v2), then the regression differences
    over N rows each side, summed in ascending k and divided once."""
    lines = []
    for name, version, T, D, N, L, R in (("v1", "v1", 7, 3, 2, 2, 3), ("v2", "v2", 6, 2, 2, 5, 5),
                                         ("v2_one_frame", "v2", 1, 2, 2, 5, 6),
                                         ("v1_100_windows", "v1", 4, 1, 100, 100, 101)):
        x = rand32(rng, (T, D))
        W = D * (N + 1)
        y = np.zeros((L + T + R, W), dtype=F)
        if version == "v2":
            y[:L, :D] = x[0]
            y[L + T:, :D] = x[T - 1]
        y[L:L + T, :D] = x
        norm = F(0)
        for k in range(1, N + 1):
            norm = F(norm + F(k * k))
        norm = F(norm * F(2))

        def reg(block, first, n):
            for t in range(first, first + n):
                for c in range(D):
                    acc = F(0)
                    for k in range(1, N + 1):
                        acc = F(acc + F(F(k) * F(y[t + k, (block - 1) * D + c] - y[t - k, (block - 1) * D + c])))
                    y[t, block * D + c] = F(acc / norm)
        if version == "v1":
            reg(1, L, T)
            reg(2, L, T)
        else:
            if T + 2 * N - 2 > 0:
                reg(1, L + 1 - N, T + 2 * N - 2)
            if T + 4 * N - 2 > 0:
                reg(2, L + 1 - 2 * N, T + 4 * N - 2)
        lines.append(record("second_order_diff", name, T=T, D=D, N=N, L=L, R=R, v2=int(version == "v2"),
                            x=x, y=y))
    return lines


def layer_params(rng, names, shapes, default, is_gain, spread=None):
    """Random weights by name: gains around 1, matrices scaled by their
    input width (or `spread[name]`), vectors small."""
    p = {}
    for n in names:
        shape = shapes.get(n, default)
        if is_gain(n):
            p[n] = 1 + rand32(rng, shape, 0.1)
        elif spread and n in spread:
            p[n] = rand32(rng, shape, spread[n])
        elif len(shape) == 2:
            p[n] = rand32(rng, shape, 1.2 / math.sqrt(shape[0]))
        else:
            p[n] = rand32(rng, shape, 0.3)
    return p


# --- the convolution-augmented encoder layer ---------------------------------------------

def encoder_block_v2_inputs(glu, down, option):
    """The weight names in the layer's input order for these options."""
    names = ["w_glu_0", "bias_w_glu_0"]
    names += ["v_glu_0", "bias_v_glu_0"] if glu else []
    names += ["w_ff_0", "bias_w_ff_0", "scale_0", "bias_0"]
    names += ["w_change", "bias_change"] if down else []
    if down and option == "q":
        names += ["w_q", "bias_q", "w_kv", "bias_kv"]
    else:
        names += ["w_qkv", "bias_qkv"]
    names += ["w_linear", "bias_linear", "scale_1", "bias_1", "w_conv0", "bias_conv0", "w_conv1",
              "bias_conv1", "w_conv2", "bias_conv2", "w_conv3", "bias_conv3", "scale_2", "bias_2",
              "w_glu_1", "bias_w_glu_1"]
    names += ["v_glu_1", "bias_v_glu_1"] if glu else []
    names += ["w_ff_1", "bias_w_ff_1", "scale_3", "bias_3"]
    return names


def encoder_block_v2_params(rng, names, D0, D, Dl, C, K, G0, G1):
    shapes = {"w_glu_0": (D0, G0), "v_glu_0": (D0, G0), "w_ff_0": (G0, D0), "w_change": (D0, Dl),
              "w_q": (D0, D), "w_kv": (D0, 2 * D), "w_qkv": (D0, 3 * D), "w_linear": (D, Dl),
              "w_conv0": (Dl, C), "w_conv1": (Dl, C), "w_conv2": (C, K), "w_conv3": (C, Dl),
              "w_glu_1": (Dl, G1), "v_glu_1": (Dl, G1), "w_ff_1": (G1, Dl),
              "bias_w_glu_0": (G0,), "bias_v_glu_0": (G0,), "bias_w_ff_0": (D0,), "scale_0": (D0,),
              "bias_0": (D0,), "bias_change": (Dl,), "bias_q": (D,), "bias_kv": (2 * D,),
              "bias_qkv": (3 * D,), "bias_conv0": (C,), "bias_conv1": (C,), "bias_conv2": (C,),
              "bias_w_glu_1": (G1,), "bias_v_glu_1": (G1,)}
    return layer_params(rng, names, shapes, (Dl,), lambda n: n.startswith("scale_"),
                        {"w_conv2": 0.6})


def ev2_ff(x, p, k, glu):
    a = x @ p["w_glu_%d" % k] + p["bias_w_glu_%d" % k]
    g = sigmoid(x @ p["v_glu_%d" % k] + p["bias_v_glu_%d" % k]) if glu else sigmoid(a)
    return (a * g) @ p["w_ff_%d" % k] + p["bias_w_ff_%d" % k]


def ev2_attention(q, k, v, heads, visible):
    """Per head softmax(q.k^T / sqrt(d)) v over the keys visible[i] of query i."""
    D = q.shape[1]
    d = D // heads
    out = np.zeros((q.shape[0], D))
    mask = np.where(visible, 0.0, -1e30)
    for h in range(heads):
        c = slice(h * d, (h + 1) * d)
        out[:, c] = softmax_rows((q[:, c] / math.sqrt(d)) @ k[:, c].T + mask) @ v[:, c]
    return out


def encoder_block_v2_ref(x, p, heads, glu, down=0, option="q", stream=None):
    """A whole sequence (stream None), or a whole stream whose frame i sees
    frames i - h ... i + f and whose convolution is causal."""
    c = x.shape[0]
    y0 = ln_rows(x + 0.5 * ev2_ff(x, p, 0, glu), p["scale_0"], p["bias_0"])
    if down:
        kept = y0[::2]
        res = kept @ p["w_change"] + p["bias_change"]
        if option == "q":
            q = kept @ p["w_q"] + p["bias_q"]
            kv = y0 @ p["w_kv"] + p["bias_kv"]
            D = q.shape[1]
            k, v = kv[:, :D], kv[:, D:]
        else:
            qkv = kept @ p["w_qkv"] + p["bias_qkv"]
            D = qkv.shape[1] // 3
            q, k, v = qkv[:, :D], qkv[:, D:2 * D], qkv[:, 2 * D:]
        visible = np.ones((q.shape[0], k.shape[0]), dtype=bool)
    else:
        res = y0
        qkv = y0 @ p["w_qkv"] + p["bias_qkv"]
        D = qkv.shape[1] // 3
        q, k, v = qkv[:, :D], qkv[:, D:2 * D], qkv[:, 2 * D:]
        visible = np.ones((c, c), dtype=bool)
        if stream:
            h, f = stream
            i, j = np.arange(c)[:, None], np.arange(c)[None, :]
            visible = (j >= i - h) & (j <= i + f)
    ctx = ev2_attention(q, k, v, heads, visible)
    y1 = ln_rows(res + ctx @ p["w_linear"] + p["bias_linear"], p["scale_1"], p["bias_1"])
    r = y1.shape[0]
    a = y1 @ p["w_conv0"] + p["bias_conv0"]
    g = a * sigmoid(y1 @ p["w_conv1"] + p["bias_conv1"])
    w2 = p["w_conv2"]
    C, K = w2.shape
    lead = K - 1 if stream else (K - 1) // 2
    P = np.zeros((r + K - 1, C))
    P[lead:lead + r] = g
    dw = np.zeros((r, C))
    for t in range(r):
        dw[t] = (P[t:t + K] * w2.T).sum(axis=0) + p["bias_conv2"]
    dw = dw * sigmoid(dw)
    y2 = ln_rows(y1 + dw @ p["w_conv3"] + p["bias_conv3"], p["scale_2"], p["bias_2"])
    return ln_rows(y2 + 0.5 * ev2_ff(y2, p, 1, glu), p["scale_3"], p["bias_3"])


def encoder_block_v2_cases(rng):
    lines = []
    # name, glu, down, option, D0, D, Dl, C, K, G0, G1, heads, frames, stream (h, f)
    for (name, glu, down, option, D0, D, Dl, C, K, G0, G1, heads, T, stream) in (
            ("whole", 1, 0, "q", 8, 8, 8, 6, 4, 12, 10, 2, 5, None),
            ("whole_swish_k1", 0, 0, "qkv", 6, 6, 6, 4, 1, 8, 6, 3, 3, None),
            ("down_q", 1, 1, "q", 8, 4, 6, 5, 3, 10, 7, 2, 7, None),
            ("down_qkv", 0, 1, "qkv", 6, 4, 8, 3, 2, 9, 5, 2, 7, None),
            ("stream_h2_f1", 1, 0, "q", 8, 8, 8, 6, 3, 12, 10, 2, 8, (2, 1)),
            ("stream_h3_f2", 0, 0, "q", 6, 6, 6, 5, 4, 8, 7, 3, 13, (3, 2)),
            ("stream_f0", 1, 0, "q", 4, 4, 4, 3, 2, 6, 5, 2, 6, (3, 0)),
            ("chunk_alone", 1, 0, "q", 8, 8, 8, 6, 3, 12, 10, 2, 6, (2, 1)),
            # Three heads of two columns over a width of 8: the last two
            # columns of every context have no head and stay zero.
            ("whole_heads3", 1, 0, "q", 8, 8, 8, 6, 4, 12, 10, 3, 5, None),
            ("stream_heads3", 1, 0, "q", 8, 8, 8, 6, 3, 12, 10, 3, 8, (2, 1))):
        if name.endswith("heads3"):
            rng = np.random.default_rng(2696)
        names = encoder_block_v2_inputs(glu, down, option)
        p = encoder_block_v2_params(rng, names, D0, D, Dl, C, K, G0, G1)
        x = rand32(rng, (T, D0))
        y = encoder_block_v2_ref(x, p, heads, glu, down, option, stream)
        h, f = stream or (0, 0)
        arrays = {"glu": glu, "down": down, "qkv": int(option == "qkv"), "heads": heads, "T": T,
                  "D0": D0, "Do": Dl, "h": h, "f": f, "inputs": len(names), "x": x, "y": y}
        for i, n in enumerate(names):
            arrays["in%d" % (i + 1)] = p[n]
            arrays["in%d_dims" % (i + 1)] = p[n].shape
        lines.append(record("encoder_block_v2", name, **arrays))
    return lines


# --- the BERT encoder layer -----------------------------------------------------------------

ENCODER_BERT = ["w_qkv", "bias_qkv", "w_linear", "bias_linear", "scale1", "bias1", "w_full1",
                "bias_full1", "w_full2", "bias_full2", "scale2", "bias2"]


def encoder_bert_ref(x, x1, p, heads, la, scalar, eps, act):
    """Frame t sees keys 0 ... t + la (la None: every key)."""
    n = x.shape[0]
    D = p["w_linear"].shape[0]
    qkv = x @ p["w_qkv"] + p["bias_qkv"]
    q, k, v = qkv[:, :D], qkv[:, D:2 * D], qkv[:, 2 * D:]
    visible = np.ones((n, n), dtype=bool)
    if la is not None:
        visible = np.arange(n)[None, :] <= np.arange(n)[:, None] + la
    att = ev2_attention(q, k, v, heads, visible)
    res = x if x1 is None else x1
    h = ln_rows(res + scalar * (att @ p["w_linear"] + p["bias_linear"]), p["scale1"], p["bias1"], eps)
    f = h @ p["w_full1"] + p["bias_full1"]
    if act == "gelu":
        f = 0.5 * f * (1 + np.tanh(0.7978846 * (f + 0.044715 * f ** 3)))
    elif act == "gelu_accurate":
        f = 0.5 * f * (1 + np.vectorize(math.erf)(f / math.sqrt(2)))
    elif act == "relu":
        f = np.maximum(f, 0)
    else:
        f = sigmoid(f)
    return ln_rows(h + scalar * (f @ p["w_full2"] + p["bias_full2"]), p["scale2"], p["bias2"], eps)


def encoder_bert_cases(rng):
    lines = []
    # name, inputs, W, D, heads, F, act, scalar, eps, delay, frames
    for (name, inputs, W, D, heads, F, act, scalar, eps, delay, T) in (
            ("whole", 13, 8, 8, 2, 12, "gelu", 0.7, 1e-5, 0, 5),
            ("whole_x1", 14, 6, 8, 4, 10, "gelu_accurate", 1.0, 1e-6, 0, 4),
            ("stream_delay2", 13, 8, 8, 2, 16, "relu", 1.0, 1e-6, 2, 24),
            ("stream_no_delay", 13, 6, 6, 3, 9, "sigmoid", 0.5, 1e-6, 0, 7)):
        shapes = {"w_qkv": (W, 3 * D), "bias_qkv": (3 * D,), "w_linear": (D, D), "w_full1": (D, F),
                  "bias_full1": (F,), "w_full2": (F, D)}
        p = layer_params(rng, ENCODER_BERT, shapes, (D,), lambda n: n.startswith("scale"))
        x = rand32(rng, (T, W))
        x1 = rand32(rng, (T, D)) if inputs == 14 else None
        stream = name.startswith("stream")
        y = encoder_bert_ref(x, x1, p, heads, delay if stream else None, scalar, eps, act)
        arrays = {"inputs": inputs, "W": W, "D": D, "heads": heads, "gelu": int(act.startswith("gelu")),
                  "accurate": int(act == "gelu_accurate"), "relu": int(act == "relu"),
                  "scalar": scalar, "eps": eps, "delay": delay, "T": T, "x": x, "y": y}
        if x1 is not None:
            arrays["x1"] = x1
        if stream:
            # The first 8 frames as a chunk standing alone.
            arrays["alone"] = encoder_bert_ref(x[:8], None, p, heads, delay, scalar, eps, act)
        for i, n in enumerate(ENCODER_BERT):
            arrays["in%d" % (i + 1)] = p[n]
            arrays["in%d_dims" % (i + 1)] = p[n].shape
        lines.append(record("encoder_bert", name, **arrays))
    return lines


# --- the whole greedy transformer decoder ---------------------------------------------------

GREEDY_BLOCK = ["w_self_qkv", "bias_self_qkv", "w_self_linear", "bias_self_linear", "scale_self",
                "b_self", "w_van_q", "bias_van_q", "w_van_kv", "bias_van_kv", "w_van_linear",
                "bias_van_linear", "scale_van", "b_van", "w_full1", "bias_full1", "w_full2",
                "bias_full2", "scale_full", "b_full"]


def greedy_params(rng, H, N, V, rows):
    shapes = {"w_self_qkv": (H, 3 * H), "bias_self_qkv": (3 * H,), "w_van_kv": (H, 2 * H),
              "bias_van_kv": (2 * H,)}
    inputs = [("emb", rand32(rng, (rows, H))), ("scale_emb", 1 + rand32(rng, H, 0.1)),
              ("bias_emb", rand32(rng, H, 0.3))]
    for _ in range(N):
        for n in GREEDY_BLOCK:
            shape = shapes.get(n, (H, H) if n.startswith("w_") else (H,))
            if n.startswith("scale"):
                v = 1 + rand32(rng, shape, 0.1)
            elif len(shape) == 2:
                v = rand32(rng, shape, 1.2 / math.sqrt(shape[0]))
            else:
                v = rand32(rng, shape, 0.3)
            inputs.append((n, v))
    inputs += [("w_out", rand32(rng, (H, V), 2.0 / math.sqrt(H))), ("b_out", rand32(rng, V, 0.5))]
    return inputs


def greedy_ref(enc, inputs, H, A, N, sos, eos, scalar, limit):
    """Rows of distributions and the chosen tokens, eos None: never ends."""
    emb, s_e, b_e = inputs[0][1], inputs[1][1], inputs[2][1]
    blocks = [dict((n, v) for n, v in inputs[3 + 20 * i:23 + 20 * i]) for i in range(N)]
    w_out, b_out = inputs[-2][1], inputs[-1][1]
    dh = H // A
    T = enc.shape[0]
    hist, rows = [sos], []
    keys = [[] for _ in range(N)]
    vals = [[] for _ in range(N)]

    def attend(q, K, Vv):
        out = np.zeros(H)
        for h in range(A):
            c = slice(h * dh, (h + 1) * dh)
            w = softmax_rows((q[c] / math.sqrt(dh))[None, :] @ K[:, c].T)
            out[c] = (w @ Vv[:, c])[0]
        return out

    while hist[-1] != eos and len(hist) < T + 50:
        t = len(hist) - 1
        a = np.array([t / 10000.0 ** ((2 * j) / H) for j in range(H)])
        pos = np.sin(a) if t % 2 == 0 else np.cos(a)
        x = ln_rows((emb[hist[-1]] + pos)[None, :], s_e, b_e)[0] * scalar
        for i, b in enumerate(blocks):
            qkv = x @ b["w_self_qkv"] + b["bias_self_qkv"]
            keys[i].append(qkv[H:2 * H])
            vals[i].append(qkv[2 * H:])
            ctx = attend(qkv[:H], np.array(keys[i]), np.array(vals[i]))
            x1 = ln_rows((x + scalar * (ctx @ b["w_self_linear"] + b["bias_self_linear"]))[None, :],
                         b["scale_self"], b["b_self"])[0]
            kv = enc @ b["w_van_kv"][:enc.shape[1]] + b["bias_van_kv"]
            c = attend(x1 @ b["w_van_q"] + b["bias_van_q"], kv[:, :H], kv[:, H:])
            x2 = ln_rows((x1 + scalar * (c @ b["w_van_linear"] + b["bias_van_linear"]))[None, :],
                         b["scale_van"], b["b_van"])[0]
            f = sigmoid(x2 @ b["w_full1"] + b["bias_full1"])
            x = ln_rows((x2 + scalar * (f @ b["w_full2"] + b["bias_full2"]))[None, :],
                        b["scale_full"], b["b_full"])[0]
        row = softmax_rows((x @ w_out + b_out)[None, :])[0]
        rows.append(row)
        hist.append(int(np.argmax(row)))
        if limit and len(rows) >= limit:
            break
    return np.array(rows), hist


def transformer_greedy_cases():
    lines = []
    H, N, V, rows, sos = 8, 2, 6, 7, 0
    # Three heads of two columns over a width of 8 leave the last two
    # columns of every context to no head: they stay zero.
    # Frames narrower than the model are read against the first rows of
    # w_van_kv.
    for name, seed, T, scalar, ends, A, E in (("ends", 451, 4, 0.8, True, 2, 8),
                                              ("never_ends", 447, 2, 0.8, False, 2, 8),
                                              ("ends_heads3", 451, 4, 0.8, True, 3, 8),
                                              ("ends_narrow", 451, 4, 0.8, True, 2, 5)):
        rng = np.random.default_rng(seed)
        enc = rand32(rng, (T, E))
        inputs = greedy_params(rng, H, N, V, rows)
        _, hist = greedy_ref(enc, inputs, H, A, N, sos, None, scalar, 0)
        chosen = hist[1:]
        if ends:
            # The end token: the first token chosen anew after two steps.
            k = next(j for j in range(2, len(chosen)) if chosen[j] not in chosen[:j] + [sos])
            eos = chosen[k]
        else:
            eos = next(v for v in range(V) if v not in chosen and v != sos)
        y, hist = greedy_ref(enc, inputs, H, A, N, sos, eos, scalar, 0)
        # Every choice is clear of single-precision rounding.
        top = np.sort(y, axis=1)
        assert np.min(top[:, -1] - top[:, -2]) > 1e-3
        arrays = {"T": T, "H": H, "E": E, "A": A, "N": N, "V": V, "sos": sos, "eos": eos,
                  "scalar": scalar, "K": len(y), "enc": enc, "y": y, "inputs": len(inputs)}
        for i, (_, v) in enumerate(inputs):
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        lines.append(record("transformer_greedy", name, **arrays))
    return lines


def greedy_stream_cases():
    return (greedy_stream_case("greedy_stream", 2, 8) +
            # Encoder frames narrower than the model: the projection reads
            # their values against the first rows of w_van_kv.
            greedy_stream_case("greedy_stream_narrow", 2, 5) +
            # Three heads of two columns over a width of 8: the last two
            # columns of every context have no head and stay zero.
            greedy_stream_case("greedy_stream_heads3", 3, 8))


def greedy_stream_case(name, A, E):
    """The greedy decoder's network one step per call for the caller's
    hypotheses: each continues its parent's keys and values, and step s of
    block i sees the cached frames 0 ... s + its time delay."""
    H, N, V, sos, eos, scalar, delay = 8, 2, 7, 0, 6, 0.9, [0, 2]
    rng = np.random.default_rng(448)
    inputs = greedy_params(rng, H, N, V, V)
    emb, s_e, b_e = inputs[0][1], inputs[1][1], inputs[2][1]
    blocks = [dict((n, v) for n, v in inputs[3 + 20 * i:23 + 20 * i]) for i in range(N)]
    w_out, b_out = inputs[-2][1], inputs[-1][1]
    enc = rand32(rng, (7, E))
    dh = H // A

    def attend(q, K, Vv):
        out = np.zeros(H)
        if len(K) == 0:
            return out
        for h in range(A):
            c = slice(h * dh, (h + 1) * dh)
            w = softmax_rows((q[c] / math.sqrt(dh))[None, :] @ K[:, c].T)
            out[c] = (w @ Vv[:, c])[0]
        return out

    steps = [(3, [1, 4, 2], []), (3, [4, 3, 4], [0, 1, 2]), (7, [4, 5, 1], [1, 1, 0]),
             (7, [6, 4], [2, 0])]
    arrays = {"H": H, "A": A, "N": N, "V": V, "D": E, "sos": sos, "eos": eos, "scalar": scalar,
              "delay": delay, "enc": enc, "steps": len(steps), "inputs": len(inputs)}
    hyps = []
    for s, (frames, tokens, parents) in enumerate(steps):
        hyps = [[list(c) for c in hyps[p]] for p in parents] if s > 0 else [[[] for _ in range(N)]
                                                                          for _ in tokens]
        a = np.array([s / 10000.0 ** ((2 * j) / H) for j in range(H)])
        pos = np.sin(a) if s % 2 == 0 else np.cos(a)
        out = []
        for h, tok in enumerate(tokens):
            x = ln_rows((emb[tok] + pos)[None, :], s_e, b_e)[0] * scalar
            for i, b in enumerate(blocks):
                qkv = x @ b["w_self_qkv"] + b["bias_self_qkv"]
                hyps[h][i].append((qkv[H:2 * H], qkv[2 * H:]))
                K = np.array([r[0] for r in hyps[h][i]])
                Vv = np.array([r[1] for r in hyps[h][i]])
                ctx = attend(qkv[:H], K, Vv)
                x1 = ln_rows((x + scalar * (ctx @ b["w_self_linear"] + b["bias_self_linear"]))[None, :],
                             b["scale_self"], b["b_self"])[0]
                seen = enc[:min(frames, s + delay[i] + 1)]
                kv = seen @ b["w_van_kv"][:E] + b["bias_van_kv"]
                c = attend(x1 @ b["w_van_q"] + b["bias_van_q"], kv[:, :H], kv[:, H:])
                x2 = ln_rows((x1 + scalar * (c @ b["w_van_linear"] + b["bias_van_linear"]))[None, :],
                             b["scale_van"], b["b_van"])[0]
                f = sigmoid(x2 @ b["w_full1"] + b["bias_full1"])
                x = ln_rows((x2 + scalar * (f @ b["w_full2"] + b["bias_full2"]))[None, :],
                            b["scale_full"], b["b_full"])[0]
            out.append(softmax_rows((x @ w_out + b_out)[None, :])[0])
        arrays["frames%d" % s] = frames
        arrays["tokens%d" % s] = tokens
        arrays["parents%d" % s] = parents if parents else [-1]
        arrays["out%d" % s] = np.array(out)
    for i, (_, v) in enumerate(inputs):
        arrays["in%d" % (i + 1)] = v
        arrays["in%d_dims" % (i + 1)] = v.shape
    return [record("transformer_step", name, **arrays)]


def encoder_encoding_cases(rng):
    """x.w + b, a layer norm, then sines and cosines of the row positions
    over timescales 1 to 1e5 (one timescale: increment 0)."""
    lines = []
    for name, N, W, O in (("stream", 20, 5, 8), ("odd", 4, 3, 7), ("narrow", 3, 4, 3)):
        x = rand32(rng, (N, W))
        w = rand32(rng, (W, O), 1.0 / math.sqrt(W))
        b, s_n, b_n = rand32(rng, O, 0.3), 1 + rand32(rng, O, 0.1), rand32(rng, O, 0.2)
        y = ln_rows(x @ w + b, s_n, b_n)
        S = O // 2
        g = math.log(100000.0) / (S - 1) if S > 1 else 0.0
        for r in range(N):
            for i in range(S):
                y[r, i] += math.sin(math.exp(-i * g) * r)
                y[r, S + i] += math.cos(math.exp(-i * g) * r)
        lines.append(record("encoder_encoding", name, N=N, W=W, O=O, x=x, w=w, b=b, s=s_n,
                            bn=b_n, y=y))
    return lines


def transformer_v1_cases(rng):
    """The whole-sequence decoder: every label sees every label, every
    frame is visible; logits by the tied embedding or the hidden rows."""
    H, M, N, V, D = 8, 2, 2, 7, 5
    m = TransformerStepDecoder(rng, H, M, N, V, D, 0, 1, 1)
    enc = rand32(rng, (6, D))
    labels = [2.9, -0.4, 6, 3, 3]
    T = len(labels)
    x = np.array([m.emb[:, int(v)] * math.sqrt(H) for v in labels])
    half = H // 2
    c = math.log(100000.0) / (half - 1)
    for r in range(T):
        for i in range(half):
            x[r, i] += math.sin(r * math.exp(-i * c))
            x[r, half + i] += math.cos(r * math.exp(-i * c))
    everything = np.zeros((T, T), dtype=bool)
    for b in m.blocks:
        qkv = x @ b["w_self_qkv"] + b["bias_self_qkv"]
        att = np.array([m.attend(qkv[r, :H], qkv[:, H:2 * H], qkv[:, 2 * H:], everything[r])
                        for r in range(T)])
        y = ln_rows(x + att @ b["w_self_linear"] + b["bias_self_linear"], b["scale_self"], b["b_self"])
        kv = enc @ b["w_van_kv"] + b["bias_van_kv"]
        q = y @ b["w_van_q"] + b["bias_van_q"]
        e = np.array([m.attend(q[r], kv[:, :H], kv[:, H:], np.zeros(len(enc), dtype=bool))
                      for r in range(T)])
        z = ln_rows(y + e @ b["w_van_linear"] + b["bias_van_linear"], b["scale_van"], b["b_van"])
        g = (z @ b["w_glu"] + b["bias_w_glu"]) * sigmoid(z @ b["v_glu"] + b["bias_v_glu"])
        x = ln_rows(z + g @ b["w_ff"] + b["bias_w_ff"], b["scale_ff"], b["bias_ff"])
    arrays = {"H": H, "M": M, "N": N, "V": V, "D": D, "S": len(enc), "T": T, "enc": enc,
              "labels": labels, "hidden": x, "logits": x @ m.emb, "inputs": len(m.inputs())}
    for i, (_, v) in enumerate(m.inputs()):
        arrays["in%d" % (i + 1)] = v
        arrays["in%d_dims" % (i + 1)] = v.shape
    return [record("transformer_v1", "whole", **arrays)]


RNNLM = ["w_self", "bias_self", "w_linear", "bias_linear", "scale0", "bias0", "w_ff0", "bias_ff0",
         "w_ff1", "bias_ff1", "scale1", "bias1", "scale2", "bias2"]


def rnnlm_cases(rng):
    """The language model's attention layer over one stream's tokens: token t
    sees tokens 0 ... t; v1 adds the layer input once more at the end."""
    lines = []
    # Three heads of two columns over 8 attention units: the last two
    # columns of every context have no head and stay zero.
    for name, version, act, d, U, heads, F, vocab in (("v1_sigmoid", "v1", "sigmoid", 6, 6, 2, 10, 5),
                                                      ("v2_gelu", "v2", "gelu", 4, 8, 2, 6, 5),
                                                      ("v2_heads3", "v2", "gelu", 4, 8, 3, 6, 5)):
        if name == "v2_heads3":
            rng = np.random.default_rng(3030)
        shapes = {"w_self": (d, 3 * U), "bias_self": (3 * U,), "w_linear": (U, d), "w_ff0": (d, F),
                  "bias_ff0": (F,), "w_ff1": (F, d)}
        names = RNNLM if version == "v1" else RNNLM[:12]
        p = layer_params(rng, names, shapes, (d,), lambda n: n.startswith("scale"))
        table = rand32(rng, (vocab, d))
        arrays = {"d": d, "U": U, "heads": heads, "v1": int(version == "v1"),
                  "gelu": int(act == "gelu"), "vocab": vocab, "table": table,
                  "inputs": len(names)}
        for s_name, tokens in (("a", [1, 3, 2, 4]), ("b", [3, 3, 0, 1])):
            x = table[tokens]
            T = len(tokens)
            qkv = x @ p["w_self"] + p["bias_self"]
            q, k, v = qkv[:, :U], qkv[:, U:2 * U], qkv[:, 2 * U:]
            visible = np.arange(T)[None, :] <= np.arange(T)[:, None]
            att = ev2_attention(q, k, v, heads, visible)
            y1 = ln_rows(x + att @ p["w_linear"] + p["bias_linear"], p["scale0"], p["bias0"])
            f = y1 @ p["w_ff0"] + p["bias_ff0"]
            f = 0.5 * f * (1 + np.vectorize(math.erf)(f / math.sqrt(2))) if act == "gelu" else sigmoid(f)
            y = ln_rows(y1 + f @ p["w_ff1"] + p["bias_ff1"], p["scale1"], p["bias1"])
            if version == "v1":
                y = ln_rows(x + y, p["scale2"], p["bias2"])
            arrays["tokens_" + s_name] = tokens
            arrays["y_" + s_name] = y
        for i, n in enumerate(names):
            arrays["in%d" % (i + 1)] = p[n]
            arrays["in%d_dims" % (i + 1)] = p[n].shape
        lines.append(record("rnnlm_decoder", name, **arrays))
    return lines


FCLASSIFY = ["w_van_q", "b_van_q", "w_van_kv", "b_van_kv", "w_van_linear", "b_van_linear", "s1",
             "b1", "w_full1", "b_full1", "w_full2", "b_full2", "s2", "b2"]


def fclassify_cases(rng):
    """Query rows attend to every memory row; scaled residuals, a GELU
    (tanh form) or sigmoid feed-forward."""
    lines = []
    # Three heads of two columns over a width of 8 leave the last two
    # columns of every context to no head: they stay zero. Memory rows
    # narrower than w_van_kv are read against its first rows.
    for name, M, Q, e, C, heads, F, gelu, scale, me in (
            ("gelu", 5, 3, 6, 8, 2, 12, 1, 0.8, 6),
            ("sigmoid_one_row", 1, 2, 4, 6, 3, 5, 0, 1.0, 4),
            ("heads3_narrow_memory", 5, 3, 6, 8, 3, 12, 1, 0.8, 4)):
        if name == "heads3_narrow_memory":
            rng = np.random.default_rng(3072)
        shapes = {"w_van_q": (C, C), "w_van_kv": (e, 2 * C), "b_van_kv": (2 * C,),
                  "w_van_linear": (C, C), "w_full1": (C, F), "b_full1": (F,), "w_full2": (F, C)}
        p = layer_params(rng, FCLASSIFY, shapes, (C,), lambda n: n.startswith("s"))
        mem, x = rand32(rng, (M, me)), rand32(rng, (Q, C))
        q = x @ p["w_van_q"] + p["b_van_q"]
        kv = mem @ p["w_van_kv"][:me] + p["b_van_kv"]
        att = ev2_attention(q, kv[:, :C], kv[:, C:], heads, np.ones((Q, M), dtype=bool))
        y = ln_rows(x + scale * (att @ p["w_van_linear"] + p["b_van_linear"]), p["s1"], p["b1"])
        f = y @ p["w_full1"] + p["b_full1"]
        f = 0.5 * f * (1 + np.tanh(0.7978846 * (f + 0.044715 * f ** 3))) if gelu else sigmoid(f)
        out = ln_rows(y + scale * (f @ p["w_full2"] + p["b_full2"]), p["s2"], p["b2"])
        # "hidden_units" must be a multiple of the heads; nothing else reads it.
        hidden = C if C % heads == 0 else 3 * heads
        arrays = {"M": M, "Q": Q, "e": me, "C": C, "heads": heads, "hidden": hidden, "gelu": gelu,
                  "scale": scale, "memory": mem, "x": x, "y": out, "value": kv[:, C:]}
        for i, n in enumerate(FCLASSIFY):
            arrays["in%d" % (i + 1)] = p[n]
            arrays["in%d_dims" % (i + 1)] = p[n].shape
        lines.append(record("fclassify", name, **arrays))
    return lines


PUNC_V1 = ["w_self_qkv", "bias_self_qkv", "w_self_linear", "bias_self_linear", "scale1", "bias1",
           "w_van_q", "bias_van_q", "w_van_kv", "bias_van_kv", "w_van_linear", "bias_van_linear",
           "scale2", "bias2", "w_full1", "bias_full1", "w_full2", "bias_full2", "scale3", "bias3"]
PUNC_V2 = ["w_self_qkv", "bias_self_qkv", "w_self_linear", "bias_self_linear", "scale1", "bias1",
           "w_full1", "bias_full1", "w_full2", "bias_full2", "scale2", "bias2", "w_van_q",
           "bias_van_q", "w_van_kv", "bias_van_kv", "w_van_linear", "bias_van_linear", "scale3",
           "bias3", "w_full3", "bias_full3", "w_full4", "bias_full4", "scale4", "bias4"]
PUNC_IDS = {1, 2, 3, 4}


def gelu_tanh(f):
    return 0.5 * f * (1 + np.tanh(0.7978846 * (f + 0.044715 * f ** 3)))


def punc_cases(rng):
    """The streamed punctuation decoder layers over a sequence of calls, each
    bringing new encoder frames and a block of token ids: tokens see the
    stream up to themselves; row j of a call sees the encoder frames below
    mask0 + j (all of them when that is negative, and all with equal weight
    when it is 0), mask0 following the punctuation ids met so far."""
    lines = []
    cases = (("v1_gelu_delay2", 1, 5, 8, 2, 12, 12, 0.8, 2, 1,
              [(4, [2, 5, 6]), (3, [7, 1, 8]), (0, [3]), (2, [6, 6])]),
             ("v1_sigmoid_delay0", 1, 4, 6, 3, 5, 5, 1.0, 0, 0,
              [(2, [1]), (0, [2, 4, 7]), (3, [5, 6])]),
             ("v2_tanh_delay1", 2, 5, 8, 2, 10, 12, 0.9, 1, 0,
              [(3, [6]), (0, [2]), (2, [7]), (1, [3]), (0, [5])]))
    for case in cases:
        lines.append(punc_case(rng, *case))
    # Three heads of two columns over a width of 8 leave the last two
    # columns of every context to no head: they stay zero.
    for case in (("v1_heads3", 1, 5, 8, 3, 12, 12, 0.8, 2, 1,
                  [(4, [2, 5, 6]), (3, [7, 1, 8]), (2, [6, 6])]),
                 ("v2_heads3", 2, 5, 8, 3, 10, 12, 0.9, 1, 0,
                  [(3, [6]), (2, [7]), (1, [3]), (0, [5])])):
        lines.append(punc_case(np.random.default_rng(3101), *case))
    return lines


def punc_case(rng, name, version, E, H, heads, F1, F3, scale, delay, gelu, calls):
    names = PUNC_V1 if version == 1 else PUNC_V2
    shapes = {"w_self_qkv": (H, 3 * H), "bias_self_qkv": (3 * H,), "w_van_kv": (E, 2 * H),
              "bias_van_kv": (2 * H,), "w_full1": (H, F1), "bias_full1": (F1,),
              "w_full2": (F1, H), "w_full3": (H, F3), "bias_full3": (F3,), "w_full4": (F3, H)}
    for n in ("w_self_linear", "w_van_q", "w_van_linear"):
        shapes[n] = (H, H)
    p = layer_params(rng, names, shapes, (H,), lambda n: n.startswith("scale"))
    vocab = 9
    table = rand32(rng, (vocab, H))
    enc = np.zeros((0, E))
    keys, values = np.zeros((0, H)), np.zeros((0, H))
    count, T0 = 0, 0
    outs, frames, tokens = [], [], []
    for new_frames, ids in calls:
        if new_frames:
            enc = np.concatenate([enc, rand32(rng, (new_frames, E))])
        frames.append(new_frames)
        tokens.append(len(ids))
        mask = []
        for i, v in enumerate(ids):
            count += int(v) in PUNC_IDS
            mask.append(T0 + i + delay - count)
        if T0 == 0:
            mask[0] = delay + 1
        x = table[ids]
        R, Z = len(ids), len(enc)
        qkv = x @ p["w_self_qkv"] + p["bias_self_qkv"]
        keys = np.concatenate([keys, qkv[:, H:2 * H]])
        values = np.concatenate([values, qkv[:, 2 * H:]])
        causal = np.arange(T0 + R)[None, :] <= (T0 + np.arange(R))[:, None]
        att = ev2_attention(qkv[:, :H], keys, values, heads, causal)
        y = ln_rows(x + scale * (att @ p["w_self_linear"] + p["bias_self_linear"]),
                    p["scale1"], p["bias1"])
        seen = np.zeros((R, Z), dtype=bool)
        for j in range(R):
            first = mask[0] + j
            seen[j] = np.arange(Z) < first if first >= 0 else True
        kv = enc @ p["w_van_kv"] + p["bias_van_kv"]

        def cross(y_in, s, b):
            q = y_in @ p["w_van_q"] + p["bias_van_q"]
            a = ev2_attention(q, kv[:, :H], kv[:, H:], heads, seen)
            return ln_rows(y_in + scale * (a @ p["w_van_linear"] + p["bias_van_linear"]),
                           p[s], p[b])

        if version == 1:
            y2 = cross(y, "scale2", "bias2")
            f = y2 @ p["w_full1"] + p["bias_full1"]
            f = gelu_tanh(f) if gelu else sigmoid(f)
            out = ln_rows(y2 + scale * (f @ p["w_full2"] + p["bias_full2"]), p["scale3"],
                          p["bias3"])
        else:
            f = y @ p["w_full1"] + p["bias_full1"]
            f = 0.5 * f * (1 + np.vectorize(math.erf)(f / math.sqrt(2)))
            y2 = ln_rows(y + scale * (f @ p["w_full2"] + p["bias_full2"]), p["scale2"],
                         p["bias2"])
            y3 = cross(y2, "scale3", "bias3")
            f = gelu_tanh(y3 @ p["w_full3"] + p["bias_full3"])
            out = np.tanh(ln_rows(y3 + scale * (f @ p["w_full4"] + p["bias_full4"]),
                                  p["scale4"], p["bias4"]))
        outs.append(out)
        T0 += R
    arrays = {"version": version, "E": E, "H": H, "heads": heads, "scale": scale,
              "delay": delay, "gelu": gelu, "vocab": vocab, "table": table, "enc": enc,
              "frames": frames, "tokens": tokens, "ids": sum((c[1] for c in calls), []),
              "y": np.concatenate(outs), "inputs": len(names)}
    for i, n in enumerate(names):
        arrays["in%d" % (i + 1)] = p[n]
        arrays["in%d_dims" % (i + 1)] = p[n].shape
    return record("punc_decoder", name, **arrays)


def front_end_cases(rng):
    """The recognisers' front end: 400-sample frames, Hamming-windowed and
    padded to 512, then 23 mel filters of the power spectrum, in logs."""
    N, W, T, F = 512, 400, 4, 23
    x = np.vectorize(f32)(rand32(rng, (T, W)) * 20000.0)
    v = x * 3.0517578125e-05
    frames = np.zeros((T, N))
    frames[:, :W] = v * fft_window_ref(N, W, 0, 0)[:W]
    spec = np.abs(np.fft.rfft(frames, axis=1)) ** 2
    bank, _ = fbank_bank(N, F, 20, 7600, 16000, "score")
    y = np.log(np.clip(spec @ bank.T.astype(np.float64), 1.0, 3.4028235e38))
    return [record("front_end", "hamming_400_512", N=N, W=W, T=T, F=F, x=x, y=y)]


def mt_masks(tables, rate):
    """Keep masks from one MT19937 seeded 0 (the classic seeding), table after
    table, row by row: 0 where float32(u) * 2^-32 falls below the rate."""
    bg = np.random.MT19937()
    bg._legacy_seeding(0)
    out = []
    for rows, cols in tables:
        u = bg.random_raw(rows * cols).astype(np.float32) * np.float32(2.0 ** -32)
        out.append((u >= np.float32(rate)).astype(np.float64).reshape(rows, cols))
    return out


class TacotronRef:
    """The whole-utterance decoder in float64: prenet with fixed dropout,
    zoneout LSTMs (cifo blocks), location-sensitive attention, projections;
    the LSTM states carry from call to call."""

    def __init__(self, rng, E, A, K, F, U, N, S, prenet, hidden, rate, zc, zo, max_abs, decay):
        self.E, self.A, self.K, self.U, self.N, self.S = E, A, K, U, N, S
        self.rate, self.zc, self.zo, self.max_abs, self.decay = rate, zc, zo, max_abs, decay
        W = U * N
        g = lambda shape, spread=None: rand32(rng, shape, spread if spread else 1.0 / math.sqrt(shape[0]))
        self.inputs = [("w_v", g((E, A)))]
        width = N
        for out in prenet:
            self.inputs += [("w_prenet", g((width, out))), ("b_prenet", rand32(rng, (out,), 0.3))]
            width = out
        width += E
        for H in hidden:
            self.inputs += [("wx", g((width, 4 * H))), ("b", rand32(rng, (4 * H,), 0.3)),
                            ("wr", g((H, 4 * H)))]
            width = H
        H = width
        self.inputs += [("w_q", g((H, A))), ("w_conv", g((K, F), 1.0)), ("b_conv", rand32(rng, (F,), 0.3)),
                        ("w_k", g((F, A))), ("v_a", rand32(rng, (A,), 1.0)), ("b_q", rand32(rng, (A,), 0.3)),
                        ("w_frame", g((H + E, W), 1.5)), ("b_frame", rand32(rng, (W,), 0.3)),
                        ("w_stop", g((H + E, S), 1.5)), ("b_stop", np.zeros(S))]
        self.prenet, self.hidden = prenet, hidden
        self.masks = mt_masks([(10000, o) for o in prenet], rate)
        self.reset()

    def reset(self):
        self.h = [np.zeros(H) for H in self.hidden]
        self.c = [np.zeros(H) for H in self.hidden]

    def value(self, name, k=0):
        return [v for n, v in self.inputs if n == name][k]

    def states(self):
        return [v.copy() for v in self.h], [v.copy() for v in self.c]

    def restore(self, st):
        self.h, self.c = [v.copy() for v in st[0]], [v.copy() for v in st[1]]

    def prenet_lstm(self, x, t, context, keep):
        """Step t's prenet (ReLU, mask row t, keep factor) and the zoneout
        LSTMs on [prenet ; context]; the top layer's new h."""
        for i in range(len(self.prenet)):
            y = np.maximum(x @ self.value("w_prenet", i) + self.value("b_prenet", i), 0)
            x = y * self.masks[i][t] * keep
        x = np.concatenate([x, context])
        for i, H in enumerate(self.hidden):
            gt = x @ self.value("wx", i) + self.value("b", i) + self.h[i] @ self.value("wr", i)
            c_new = np.tanh(gt[:H]) * sigmoid(gt[H:2 * H]) + sigmoid(gt[2 * H:3 * H]) * self.c[i]
            h_new = np.tanh(c_new) * sigmoid(gt[3 * H:])
            self.h[i] = self.zc * self.h[i] + (1 - self.zc) * h_new
            self.c[i] = self.zo * self.c[i] + (1 - self.zo) * c_new
            x = h_new
        return x

    def run(self, memory, stop_shift, limit=3000):
        E, A, K, U, N = self.E, self.A, self.K, self.U, self.N
        T = len(memory)
        W = U * N
        pad = K - 1
        left, right = pad // 2, pad // 2 + pad % 2
        processed = memory @ self.value("w_v")
        cum, context = np.zeros(T), np.zeros(E)
        frames, logits = [], []
        x0 = np.zeros(N)
        m_prev = -np.inf
        t = 0
        while m_prev < 0.5 and t < limit:
            x = self.prenet_lstm(x0 if t == 0 else frames[-1][W - N:], t, context, 1 / (1 - self.rate))
            q = x @ self.value("w_q") + self.value("b_q")
            padded = np.concatenate([np.zeros(left), cum, np.zeros(right)])
            windows = np.array([padded[j:j + K] for j in range(T)])
            loc = (windows @ self.value("w_conv") + self.value("b_conv")) @ self.value("w_k")
            e = np.tanh(loc + processed + q) @ self.value("v_a")
            a = softmax_rows(e[None, :])[0]
            cum = cum + a
            context = a @ memory
            proj = np.concatenate([x, context])
            frames.append(proj @ self.value("w_frame") + self.value("b_frame"))
            z = (proj @ self.value("w_stop") + self.value("b_stop"))[:min(self.S, 3)].max()
            logits.append(z)
            m_prev = sigmoid(z + stop_shift)
            t += 1
        y = np.clip(np.array(frames), -self.max_abs - self.decay, self.max_abs)
        return y.reshape(t * U, N), logits


def tacotron_cases(rng):
    """Two calls of the whole-utterance decoder, the second starting from the
    states the first left; the stop bias placed so that both stop after a
    few steps with every stop value clear of the threshold."""
    lines = []
    for name, K, S in (("kernel3", 3, 3), ("kernel4_stop2", 4, 2)):
        E, A, F, U, N, T = 3, 4, 2, 2, 3, 5
        m = TacotronRef(rng, E, A, K, F, U, N, S, [4, 3], [5, 4], 0.5, 0.1, 0.2, 0.8, 0.1)
        memory = rand32(rng, (T, E), 1.0)
        # The frames do not depend on the stop bias: trace the stop logits,
        # then place the bias so that each call stops after a few steps.
        start = m.states()
        _, l1 = m.run(memory, -60.0, 40)
        found = None
        for s1 in range(4, 30):
            prev, cur = max(l1[:s1 - 1]), l1[s1 - 1]
            if cur - prev < 0.02:
                continue
            shift = -(prev + cur) / 2
            m.restore(start)
            y1, _ = m.run(memory, shift)
            y2, l2 = m.run(memory, shift)
            if min(abs(z + shift) for z in l2) < 0.01:
                continue
            found = shift
            break
        if found is None:
            raise RuntimeError("no stop bias found for " + name)
        shift = found
        arrays = {"E": E, "A": A, "K": K, "F": F, "U": U, "N": N, "T": T, "S": S, "memory": memory,
                  "y1": y1, "y2": y2, "steps1": len(y1) // U, "steps2": len(y2) // U,
                  "inputs": len(m.inputs)}
        for i, (n, v) in enumerate(m.inputs):
            if n == "b_stop":
                v = np.full(S, shift, dtype=np.float32)
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        lines.append(record("tacotron_decoder", name, **arrays))
    return lines


class TacotronV2Ref(TacotronRef):
    """The v2 whole-utterance decoder: parallel location convolutions of
    their own widths, an inverse temperature, unclamped frames, the whole
    step fed back to the prenet; a rate of 1 means no dropout."""

    def __init__(self, rng, E, A, kernels, widths, U, W, S, prenet, hidden, rate, zc, zo, inv_t):
        self.E, self.A, self.U, self.W, self.S = E, A, U, W, S
        self.kernels, self.rate, self.zc, self.zo, self.inv_t = kernels, rate, zc, zo, inv_t
        g = lambda shape, spread=None: rand32(rng, shape, spread if spread else 1.0 / math.sqrt(shape[0]))
        self.inputs = []
        width = W
        for out in prenet:
            self.inputs += [("w_prenet", g((width, out))), ("b_prenet", rand32(rng, (out,), 0.3))]
            width = out
        width += E
        for H in hidden:
            self.inputs += [("wx", g((width, 4 * H))), ("b", rand32(rng, (4 * H,), 0.3)),
                            ("wr", g((H, 4 * H)))]
            width = H
        H = width
        self.inputs += [("w_q", g((H, A)))]
        for K, Fi in zip(kernels, widths):
            self.inputs += [("w_conv", g((K, Fi), 1.0)), ("b_conv", rand32(rng, (Fi,), 0.3))]
        self.inputs += [("w_k", g((sum(widths), A))), ("w_v", g((E, A))), ("v_a", rand32(rng, (A,), 1.0)),
                        ("b_q", rand32(rng, (A,), 0.3)), ("w_frame", g((H + E, W), 1.5)),
                        ("b_frame", rand32(rng, (W,), 0.3)), ("w_stop", g((H + E, S), 1.5)),
                        ("b_stop", np.zeros(S))]
        self.prenet, self.hidden = prenet, hidden
        self.masks = (mt_masks([(10000, o) for o in prenet], rate) if rate != 1.0
                      else [np.ones((10000, o)) for o in prenet])
        self.keep = 1.0 / (1 - np.float32(rate)) if rate != 1.0 else 1.0
        self.reset()

    def run(self, memory, stop_shift, limit=2000):
        E, U, W = self.E, self.U, self.W
        T = len(memory)
        processed = memory @ self.value("w_v")
        cum, context = np.zeros(T), np.zeros(E)
        frames, logits = [], []
        m_prev = -np.inf
        t = 0
        while m_prev < 0.5 and t < limit:
            x = self.prenet_lstm(np.zeros(W) if t == 0 else frames[-1], t, context, self.keep)
            q = x @ self.value("w_q") + self.value("b_q")
            feats = []
            for k, K in enumerate(self.kernels):
                left = (K - 1) // 2
                padded = np.concatenate([np.zeros(left), cum, np.zeros(K - 1 - left)])
                windows = np.array([padded[j:j + K] for j in range(T)])
                feats.append(windows @ self.value("w_conv", k) + self.value("b_conv", k))
            loc = np.concatenate(feats, axis=1) @ self.value("w_k")
            e = np.tanh(loc + processed + q) @ self.value("v_a") * self.inv_t
            a = softmax_rows(e[None, :])[0]
            cum = cum + a
            context = a @ memory
            proj = np.concatenate([x, context])
            frames.append(proj @ self.value("w_frame") + self.value("b_frame"))
            z = (proj @ self.value("w_stop") + self.value("b_stop"))[:min(self.S, 3)].max()
            logits.append(z)
            m_prev = sigmoid(z + stop_shift)
            t += 1
        return np.array(frames).reshape(t * U, W // U), logits


def stop_shift_for(m, memory, name):
    """A stop bias under which two calls from the starting states each stop
    after a few steps with every stop value clear of the threshold; the
    frames do not depend on it. Returns the shift and both calls' frames."""
    start = m.states()
    _, l1 = m.run(memory, -60.0, 40)
    for s1 in range(2, 30):
        prev, cur = max(l1[:s1 - 1]), l1[s1 - 1]
        if cur - prev < 0.02:
            continue
        shift = -(prev + cur) / 2
        m.restore(start)
        y1, _ = m.run(memory, shift)
        y2, l2 = m.run(memory, shift)
        if min(abs(z + shift) for z in l2) < 0.01:
            continue
        return shift, y1, y2
    raise RuntimeError("no stop bias found for " + name)


def tacotron_v2_cases(rng):
    """Two calls of the v2 decoder, the second from the states the first
    left. "two_convs": dropout 0.5, kernels 3 and 2; "rate1_stop4": the rate
    of 1 (no dropout), three kernels with a width-1 one, a fourth stop output
    that would fire if it were read, only the hidden state zoned out."""
    lines = []
    for name, kernels, widths, hidden, U, W, S, rate, zc, zo, inv_t in (
            ("two_convs", [3, 2], [2, 3], [5, 4], 2, 6, 3, 0.5, 0.1, 0.2, 0.7),
            ("rate1_stop4", [1, 4, 5], [2, 1, 2], [5], 3, 6, 4, 1.0, 0.5, 0.0, 1.3)):
        E, A, T = 3, 4, 5
        m = TacotronV2Ref(rng, E, A, kernels, widths, U, W, S, [4, 3], hidden, rate, zc, zo, inv_t)
        memory = rand32(rng, (T, E), 1.0)
        shift, y1, y2 = stop_shift_for(m, memory, name)
        m.reset()
        y_long, _ = m.run(memory, -60.0, 12)
        arrays = {"y_long": y_long, "E": E, "A": A, "U": U, "W": W, "T": T, "S": S, "memory": memory, "kernels": np.array(kernels),
                  "layers": len(hidden), "rate": rate, "zc": zc, "zo": zo, "inv_t": inv_t,
                  "y1": y1, "y2": y2, "steps1": len(y1) // U, "steps2": len(y2) // U,
                  "inputs": len(m.inputs)}
        for i, (n, v) in enumerate(m.inputs):
            if n == "b_stop":
                v = np.full(S, shift, dtype=np.float32)
                v[3:] = 50.0
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        lines.append(record("tacotron_v2", name, **arrays))
    return lines


class TacotronV1Ref:
    """The V1 whole-utterance decoder in float64: named prenet activations
    with random or scaled dropout, two stacks of projected peephole LSTMs
    with zoneout, location attention with optional conv bias, energy
    normalisation and temperature; the stop test reads the first value."""

    def __init__(self, rng, D, A, K, L, U, N, Z, prenet, acts, alphas, f_stack, s_stack,
                 rate, use_random, zc, zo, rec_act, conv_bias, norm, inv_temp):
        self.D, self.A, self.K, self.U, self.N, self.Z = D, A, K, U, N, Z
        self.rate, self.use_random, self.zc, self.zo = rate, use_random, zc, zo
        self.rec_act, self.norm, self.inv_temp, self.acts, self.alphas = rec_act, norm, inv_temp, acts, alphas
        W = U * N
        g = lambda shape, spread=None: rand32(rng, shape, spread if spread else 1.0 / math.sqrt(shape[0]))
        self.inputs = []
        width = N
        for out in prenet:
            self.inputs += [("w_prenet", g((width, out))), ("b_prenet", rand32(rng, (out,), 0.3))]
            width = out
        self.stacks = []
        for prefix, stack, width in (("f", f_stack, width + D), ("s", s_stack, None)):
            if width is None:
                width = f_stack[-1][1] + D
                self.inputs += tail
            layers = []
            for c, p in stack:
                names = [prefix + n for n in ("wx", "b", "wci", "wco", "wcf", "wr", "wy")]
                vals = [g((width, 4 * c)), rand32(rng, (4 * c,), 0.3), rand32(rng, (c,), 0.5),
                        rand32(rng, (c,), 0.5), rand32(rng, (c,), 0.5), g((p, 4 * c)), g((c, p))]
                self.inputs += list(zip(names, vals))
                layers.append((c, p, vals))
                width = p
            self.stacks.append(layers)
            if prefix == "f":
                p1 = width
                tail = [("w_q", g((p1, A))), ("w_conv", g((K, L), 1.0))]
                if conv_bias:
                    tail.append(("b_conv", rand32(rng, (L,), 0.3)))
                tail += [("w_k", g((L, A))), ("w_v", g((D, A))), ("v_a", rand32(rng, (A,), 1.0)),
                         ("b_q", rand32(rng, (A,), 0.3))]
        p2 = width
        self.inputs += [("w_frame", g((p2, W), 1.5)), ("b_frame", rand32(rng, (W,), 0.3)),
                        ("w_stop", g((p2, Z), 8.0)), ("b_stop", np.zeros(Z))]
        self.prenet = prenet
        self.masks = mt_masks([(1000, o) for o in prenet], rate) if use_random else None
        self.reset()

    def reset(self):
        self.h = [[np.zeros(p) for c, p, _ in st] for st in self.stacks]
        self.c = [[np.zeros(c) for c, p, _ in st] for st in self.stacks]

    def states(self):
        return [[v.copy() for v in s] for s in self.h], [[v.copy() for v in s] for s in self.c]

    def restore(self, st):
        self.h, self.c = [[v.copy() for v in s] for s in st[0]], [[v.copy() for v in s] for s in st[1]]

    def value(self, name, k=0):
        return [v for n, v in self.inputs if n == name][k]

    def has(self, name):
        return any(n == name for n, _ in self.inputs)

    def act(self, name, x, alpha):
        if name == "sigmoid":
            return sigmoid(x)
        if name == "tanh":
            return np.tanh(x)
        if name == "relu":
            return np.maximum(x, 0)
        if name == "elu":
            return np.where(x > 0, x, alpha * (np.exp(x) - 1))
        return x

    def stack(self, k, v):
        for l, (c, p, (wx, b, wci, wco, wcf, wr, wy)) in enumerate(self.stacks[k]):
            gt = v @ wx + b + self.h[k][l] @ wr
            cp = self.c[k][l]
            i = sigmoid(wci * cp + gt[c:2 * c])
            f = sigmoid(wcf * cp + gt[2 * c:3 * c])
            cn = i * np.tanh(gt[:c]) + f * cp
            o = sigmoid(wco * cn + gt[3 * c:])
            proj = (o * np.tanh(cn)) @ wy
            proj = {"tanh": np.tanh, "relu": lambda y: np.maximum(y, 0), "none": lambda y: y}[self.rec_act](proj)
            self.c[k][l] = self.zc * cp + (1 - self.zc) * cn
            self.h[k][l] = (1 - self.zo) * proj + self.zo * self.h[k][l]
            v = proj
        return v

    def run(self, memory, stop_shift, limit):
        D, A, K, U, N = self.D, self.A, self.K, self.U, self.N
        T = len(memory)
        W = U * N
        left, right = (K - 1) // 2, (K - 1) - (K - 1) // 2
        keys = memory @ self.value("w_v")
        cum, context = np.zeros(T), np.zeros(D)
        frames, logits, aligns = [], [], []
        t, stop = 0, 0.0
        while stop < 0.5 and t < limit:
            x = np.zeros(N) if t == 0 else frames[-1][W - N:]
            for i in range(len(self.prenet)):
                x = self.act(self.acts[i], x @ self.value("w_prenet", i) + self.value("b_prenet", i), self.alphas[i])
                if self.rate != 1.0:
                    x = x * self.masks[i][t % 1000] / (1 - self.rate) if self.use_random else x * (1 - self.rate)
            o1 = self.stack(0, np.concatenate([x, context]))
            q = o1 @ self.value("w_q") + self.value("b_q")
            padded = np.concatenate([np.zeros(left), cum, np.zeros(right)])
            conv = np.array([padded[j:j + K] for j in range(T)]) @ self.value("w_conv")
            if self.has("b_conv"):
                conv = conv + self.value("b_conv")
            E = np.tanh(conv @ self.value("w_k") + keys + q)
            if self.norm:
                E = E / math.sqrt(A)
            e = (E @ self.value("v_a")) * self.inv_temp
            a = softmax_rows(e[None, :])[0]
            cum = cum + a
            context = a @ memory
            aligns.append(a)
            o2 = self.stack(1, np.concatenate([o1, context]))
            frames.append(o2 @ self.value("w_frame") + self.value("b_frame"))
            z = (o2 @ self.value("w_stop") + self.value("b_stop"))[0]
            logits.append(z)
            stop = sigmoid(z + stop_shift)
            t += 1
        return np.array(frames).reshape(t * U, N), np.array(aligns), logits


def tacotron_v1_cases(rng):
    """Two calls of the V1 decoder, the second from the states the first left,
    each for a fixed number of steps with the stop far away (the test sets the
    graph's frame limit and the stop bias)."""
    lines = []
    configs = (
        # random masks, conv bias, two first-stack layers, cells of 5 and 6
        ("random_bias", dict(K=3, L=2, U=2, N=3, Z=2, prenet=[4, 3], acts=["tanh", "elu"], alphas=[1.0, 0.5],
                             f_stack=[(5, 4), (6, 3)], s_stack=[(4, 3)], rate=0.5, use_random=1, zc=0.1, zo=0.2,
                             rec_act="tanh", conv_bias=True, norm=1, inv_temp=2.0)),
        # scaled dropout, default relu prenet, two second-stack layers, relu projections
        ("scaled_relu", dict(K=4, L=3, U=3, N=2, Z=1, prenet=[5, 4], acts=["relu", "relu"], alphas=[1.0, 1.0],
                             f_stack=[(8, 5)], s_stack=[(5, 4), (7, 3)], rate=0.5, use_random=0, zc=0.0, zo=0.0,
                             rec_act="relu", conv_bias=False, norm=0, inv_temp=1.0)),
        # no dropout (rate 1), linear projections
        ("no_dropout", dict(K=1, L=2, U=1, N=4, Z=3, prenet=[3], acts=["sigmoid"], alphas=[1.0],
                            f_stack=[(4, 4)], s_stack=[(4, 2)], rate=1.0, use_random=1, zc=0.3, zo=0.1,
                            rec_act="none", conv_bias=True, norm=0, inv_temp=0.5)),
    )
    steps = 7
    for name, cfg in configs:
        D, A, T = 3, 4, 5
        m = TacotronV1Ref(rng, D, A, **cfg)
        memory = rand32(rng, (T, D), 1.0)
        y1, a1, _ = m.run(memory, -60.0, steps)
        y2, a2, _ = m.run(memory, -60.0, steps)
        arrays = {"D": D, "A": A, "T": T, "U": cfg["U"], "N": cfg["N"], "Z": cfg["Z"], "memory": memory,
                  "y1": y1, "y2": y2, "a1": a1, "a2": a2, "steps": steps, "inputs": len(m.inputs),
                  "F": len(cfg["f_stack"]), "S": len(cfg["s_stack"]), "P": len(cfg["prenet"])}
        for i, (n, v) in enumerate(m.inputs):
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        lines.append(record("tacotron_v1", name, **arrays))
    return lines


class TacotronV3Ref:
    """The V3 whole-utterance decoder in float64: named prenet activations
    with random (rows P + 1 a step, wrapping past 1000 - P) or scaled dropout,
    a zoneout LSTM first stack, location attention with an activation on the
    query and both keys, a duration score or a key memory with an appended
    prenet vector, an optional append projection, a residual second stack;
    the stop test reads the first value, a duration score fixes the steps."""

    def __init__(self, rng, D, A, K, Fc, r, m, Ws, prenet, acts, alphas, f_stack, S, E, rate, use_random,
                 zc, zo, att_act, conv_bias, norm, inv_temp, mode="plain", k=0, Dk=None, fixed=False,
                 stream=False):
        self.D, self.A, self.K, self.r, self.m = D, A, K, r, m
        self.rate, self.use_random, self.zc, self.zo = rate, use_random, zc, zo
        self.att_act, self.norm, self.inv_temp, self.acts, self.alphas = att_act, norm, inv_temp, acts, alphas
        self.mode, self.k, self.fixed = mode, k, fixed
        fw = r * m
        g = lambda shape, spread=None: rand32(rng, shape, spread if spread else 1.0 / math.sqrt(shape[0]))
        self.inputs = []
        width = {"plain": m, "double": 2 * m, "append": m + k}[mode]
        self.h0 = width
        for out in prenet:
            self.inputs += [("w_prenet", g((width, out))), ("b_prenet", rand32(rng, (out,), 0.3))]
            width = out
        width += D
        self.f = []
        for H in f_stack:
            vals = [g((width, 4 * H)), rand32(rng, (4 * H,), 0.3), g((H, 4 * H))]
            self.inputs += list(zip(("fwx", "fb", "fwr"), vals))
            self.f.append((H, vals))
            width = H
        top = width
        self.inputs += [("w_q", g((top, A))), ("w_conv", g((K, Fc), 1.0))]
        if conv_bias:
            self.inputs.append(("b_conv", rand32(rng, (Fc,), 0.3)))
        self.inputs.append(("w_k", g((Fc, A))))
        if not stream:
            self.inputs.append(("w_v", g((Dk if mode == "append" else D, A))))
        self.inputs += [("v_a", rand32(rng, (A,), 1.0)), ("b_a", rand32(rng, (A,), 0.3))]
        width = top + D
        if E:
            self.inputs += [("w_append", g((width, E))), ("b_append", rand32(rng, (E,), 0.3))]
            width = E
        self.s = []
        for _ in range(S):
            H = width
            vals = [g((H, 4 * H), 0.5 / math.sqrt(H)), rand32(rng, (4 * H,), 0.3), g((H, 4 * H), 0.5 / math.sqrt(H))]
            self.inputs += list(zip(("swx", "sb", "swr"), vals))
            self.s.append((H, vals))
        self.inputs += [("w_frame", g((width, fw), 1.5)), ("b_frame", rand32(rng, (fw,), 0.3))]
        if not fixed:
            self.inputs += [("w_stop", g((width, Ws), 8.0)), ("b_stop", np.zeros(Ws))]
        self.prenet = prenet
        self.masks = mt_masks([(1000, o) for o in prenet], rate) if use_random else None
        self.reset()

    @staticmethod
    def act(name, x, alpha=1.0):
        if name == "softsign":
            return x / (1 + np.abs(x))
        return TacotronV1Ref.act(None, name, x, alpha)

    def reset(self):
        self.h = [np.zeros(H) for H, _ in self.f + self.s]
        self.c = [np.zeros(H) for H, _ in self.f + self.s]

    def value(self, name, k=0):
        return [v for n, v in self.inputs if n == name][k]

    def has(self, name):
        return any(n == name for n, _ in self.inputs)

    def lstm(self, l, H, wx, b, wr, e):
        gt = e @ wx + b + self.h[l] @ wr
        c_new = np.tanh(gt[:H]) * sigmoid(gt[H:2 * H]) + sigmoid(gt[2 * H:3 * H]) * self.c[l]
        h_new = sigmoid(gt[3 * H:]) * np.tanh(c_new)
        self.h[l] = self.zc * self.h[l] + (1 - self.zc) * h_new
        self.c[l] = self.zo * self.c[l] + (1 - self.zo) * c_new
        return h_new

    def run(self, memory, limit, extra=None, stop_shift=-60.0):
        D, A, K, r, m = self.D, self.A, self.K, self.r, self.m
        T = len(memory)
        fw = r * m
        P = len(self.prenet)
        left, right = (K - 1) // 2, (K - 1) - (K - 1) // 2
        aact = lambda v: self.act(self.att_act, v)
        if self.mode == "append":
            keys = extra @ self.value("w_v")
        else:
            keys = aact(memory @ self.value("w_v"))
        go = np.zeros(self.h0)
        if self.mode == "append" and self.k:
            go[m:] = memory[0][D - self.k:]
        steps = limit
        if self.fixed:
            steps = max(limit, len(extra))
        cum, context = np.zeros(T), np.zeros(D)
        frames, aligns = [], []
        i, s, index = 0, 0.0, 0
        x = go
        while i < steps and s < 0.5:
            if index > 1000 - P:
                index = 0
            for l in range(P):
                x = self.act(self.acts[l], x @ self.value("w_prenet", l) + self.value("b_prenet", l), self.alphas[l])
                if self.rate != 1.0:
                    if self.use_random:
                        x = x * self.masks[l][index] / (1 - self.rate)
                        index += 1
                    else:
                        x = x * (1 - self.rate)
            index += 1
            e = np.concatenate([x, context])
            for l, (H, (wx, b, wr)) in enumerate(self.f):
                e = self.lstm(l, H, wx, b, wr, e)
            q = aact(e @ self.value("w_q")) + self.value("b_a")
            padded = np.concatenate([np.zeros(left), cum, np.zeros(right)])
            feats = np.array([padded[j:j + K] for j in range(T)]) @ self.value("w_conv")
            if self.has("b_conv"):
                feats = feats + self.value("b_conv")
            En = np.tanh(aact(feats @ self.value("w_k")) + keys + q)
            if self.norm:
                En = En / math.sqrt(A)
            en = En @ self.value("v_a")
            if self.fixed:
                en = en + extra[i]
            en = en * self.inv_temp
            a = softmax_rows(en[None, :])[0]
            cum = cum + a
            context = a @ memory
            aligns.append(a)
            z = np.concatenate([e, context])
            if self.has("w_append"):
                z = z @ self.value("w_append") + self.value("b_append")
            for j, (H, (wx, b, wr)) in enumerate(self.s):
                z = self.lstm(len(self.f) + j, H, wx, b, wr, z) + z
            row = z @ self.value("w_frame") + self.value("b_frame")
            frames.append(row)
            if self.fixed:
                s = 1.0 if i == len(extra) - 1 else 0.0
            else:
                s = sigmoid((z @ self.value("w_stop") + self.value("b_stop"))[0] + stop_shift)
            f = row[fw - m:]
            if self.mode == "double":
                x = np.concatenate([f, f])
            elif self.mode == "append":
                x = np.concatenate([f, go[m:]])
            else:
                x = f
            i += 1
        return np.array(frames).reshape(i * r, m), np.array(aligns)


class TacotronV3StreamRef(TacotronV3Ref):
    """One step a call on cached keys (here 2 * memory, as the test model's
    encoder part makes them): the packed state [frame | h, c per layer |
    context | cumulative] in and out, each call's dropout rate thresholding
    the uniform table rows in place, START resetting the row and step
    counters; the stop values are all Ws."""

    def __init__(self, rng, D, A, **cfg):
        super().__init__(rng, D, A, stream=True, **cfg)
        bg = np.random.MT19937()
        bg._legacy_seeding(0)
        self.tables = [(bg.random_raw(1000 * o).astype(np.float32) * np.float32(2.0 ** -32)).astype(np.float64)
                       .reshape(1000, o) for o in self.prenet]
        self.index, self.step_index = 0, 0

    def step(self, memory, state, pos, q):
        D, K, r, m = self.D, self.K, self.r, self.m
        T = len(memory)
        P = len(self.prenet)
        fw = r * m
        keys = 2 * memory
        left, right = (K - 1) // 2, (K - 1) - (K - 1) // 2
        aact = lambda v: self.act(self.att_act, v)
        if pos == 0:
            self.index, self.step_index = 0, 0
        frame = state[:m]
        p = m
        for l, (H, _) in enumerate(self.f + self.s):
            self.h[l], self.c[l] = state[p:p + H].copy(), state[p + H:p + 2 * H].copy()
            p += 2 * H
        context, cum = state[p:p + D], state[p + D:p + D + T]
        x = np.concatenate([frame, frame]) if self.mode == "double" else frame
        if self.index > 1000 - P:
            self.index = 0
        for l in range(P):
            x = self.act(self.acts[l], x @ self.value("w_prenet", l) + self.value("b_prenet", l), self.alphas[l])
            if self.rate != 1.0:
                if self.use_random:
                    row = self.tables[l][self.index]
                    row[:] = (row >= q).astype(np.float64)
                    x = x * row / (1 - q)
                    self.index += 1
                else:
                    x = x * (1 - self.rate)
        self.index += 1
        e = np.concatenate([x, context])
        for l, (H, (wx, b, wr)) in enumerate(self.f):
            e = self.lstm(l, H, wx, b, wr, e)
        qv = aact(e @ self.value("w_q")) + self.value("b_a")
        padded = np.concatenate([np.zeros(left), cum, np.zeros(right)])
        feats = np.array([padded[j:j + K] for j in range(T)]) @ self.value("w_conv")
        if self.has("b_conv"):
            feats = feats + self.value("b_conv")
        En = np.tanh(aact(feats @ self.value("w_k")) + keys + qv)
        if self.norm:
            En = En / math.sqrt(self.A)
        en = (En @ self.value("v_a")) * self.inv_temp
        a = softmax_rows(en[None, :])[0]
        cum = cum + a
        context = a @ memory
        z = np.concatenate([e, context])
        if self.has("w_append"):
            z = z @ self.value("w_append") + self.value("b_append")
        for j, (H, (wx, b, wr)) in enumerate(self.s):
            z = self.lstm(len(self.f) + j, H, wx, b, wr, z) + z
        row = z @ self.value("w_frame") + self.value("b_frame")
        stop = sigmoid(z @ self.value("w_stop") + self.value("b_stop"))
        parts = [row[fw - m:]] + sum(([h, c] for h, c in zip(self.h, self.c)), []) + [context, cum]
        self.step_index += 1
        return row, stop, a, np.concatenate(parts)


def tacotron_v3_stream_cases(rng):
    """Steps of the streaming V3 decoder, each from the state the last gave:
    call rates 0.5, 0 and 0.3 on random masks (a row reused after START keeps
    its first mask), three stop values; then a scaled-dropout model."""
    lines = []
    configs = (
        ("random", [(0, 0.5), (1, 0.0), (1, 0.5), (0, 0.3), (1, 0.5), (2, 0.5)],
         dict(K=3, Fc=2, r=2, m=3, Ws=3, prenet=[4, 3], acts=["tanh", "relu"], alphas=[1.0, 1.0], f_stack=[5],
              S=1, E=4, rate=0.5, use_random=1, zc=0.1, zo=0.3, att_act="tanh", conv_bias=True, norm=1,
              inv_temp=2.0)),
        ("double_scaled", [(0, 0.9), (1, 0.9), (1, 0.0), (3, 0.5)],
         dict(K=2, Fc=2, r=1, m=2, Ws=1, prenet=[3], acts=["sigmoid"], alphas=[1.0], f_stack=[4, 3], S=0, E=0,
              rate=0.5, use_random=0, zc=0.2, zo=0.0, att_act="linear", conv_bias=False, norm=0, inv_temp=1.0,
              mode="double")),
    )
    for name, steps, cfg in configs:
        D, A, T = 3, 3, 5
        mdl = TacotronV3StreamRef(rng, D, A, **cfg)
        memory = rand32(rng, (T, D), 1.0)
        width = cfg["m"] + 2 * sum(H for H, _ in mdl.f + mdl.s) + D + T
        state = np.zeros(width)
        outs, stops, aligns, states = [], [], [], []
        for pos, q in steps:
            row, stop, a, state = mdl.step(memory, state, pos, q)
            outs.append(row)
            stops.append(stop)
            aligns.append(a)
            states.append(state)
        arrays = {"D": D, "T": T, "W": cfg["r"] * cfg["m"], "Z": cfg["Ws"], "memory": memory,
                  "pos": [p for p, _ in steps], "rates": [q for _, q in steps], "outs": np.array(outs),
                  "stops": np.array(stops), "aligns": np.array(aligns), "states": np.array(states),
                  "inputs": len(mdl.inputs), "dim": width}
        for i, (n, v) in enumerate(mdl.inputs):
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        lines.append(record("tacotron_v3_stream", name, **arrays))
    return lines


def tacotron_v4_stream_cases(rng):
    """Steps of the Gaussian-attention stream decoder from the state the last
    step gave: prenet masks from 10000-row uniform tables at each call's rate
    (START goes back to row 0), joint icfo LSTMs with zoneout, the mean moved
    by softplus(q1) and weights a normal density of width softplus(q2), the
    stop the largest of the first three values."""
    lines = []
    bg_rows = 10000
    configs = (
        ("two_layers", [(0, 0.5), (1, 0.5), (1, 0.0), (0, 0.5), (1, 0.3)],
         dict(Fin=2, prenet=[4, 3], cells=[5, 4], F=4, S=5, zc=0.5, zo=0.0, act="tanh")),
        ("one_layer", [(0, 0.2), (1, 0.2), (2, 0.6)],
         dict(Fin=3, prenet=[3], cells=[4], F=3, S=3, zc=0.1, zo=0.2, act="none")),
        # Layers that read only the first values of their input row (5 of 7,
        # 4 of 5) and give gate values past their 4 C (one, two) that no gate
        # reads.
        ("narrow_layers", [(0, 0.0), (1, 0.4), (1, 0.0)],
         dict(Fin=2, prenet=[4], cells=[5, 3], F=4, S=3, zc=0.2, zo=0.1, act="tanh",
              reads=[5, 4], extra=[1, 2])),
    )
    for name, steps, cfg in configs:
        if name == "narrow_layers":
            rng = np.random.default_rng(3922)
        reads = cfg.get("reads", [None] * len(cfg["cells"]))
        extra = cfg.get("extra", [0] * len(cfg["cells"]))
        D, T = 3, 6
        g = lambda shape, spread=None: rand32(rng, shape, spread if spread else 1.0 / math.sqrt(shape[0]))
        inputs = []
        width = cfg["Fin"]
        for out in cfg["prenet"]:
            inputs += [g((width, out)), rand32(rng, (out,), 0.3)]
            width = out
        width += D
        for l, C in enumerate(cfg["cells"]):
            I = reads[l] or width
            inputs += [g((I + C, 4 * C + extra[l])), rand32(rng, (4 * C + extra[l],), 0.3)]
            width = C
        H = width
        inputs += [g((H, 3), 2.0), rand32(rng, (3,), 0.3), rand32(rng, (3,), 1.0), rand32(rng, (3,), 0.5),
                   g((H + D, cfg["F"]), 1.5), rand32(rng, (cfg["F"],), 0.3), g((H + D, cfg["S"]), 1.5),
                   rand32(rng, (cfg["S"],), 0.3)]
        P = len(cfg["prenet"])
        bg = np.random.MT19937()
        bg._legacy_seeding(0)
        tables = [(bg.random_raw(bg_rows * o).astype(np.float32) * np.float32(2.0 ** -32)).astype(np.float64)
                  .reshape(bg_rows, o) for o in cfg["prenet"]]
        memory = rand32(rng, (T, D), 1.0)
        Fin = cfg["Fin"]
        state = np.zeros(Fin + 2 * sum(cfg["cells"]) + 1 + D)
        index = 0
        outs, stops, aligns, states = [], [], [], []
        for pos, q in steps:
            if pos == 0:
                index = 0
            if index >= bg_rows:
                index = 0
            x = state[:Fin]
            for i in range(P):
                y = np.maximum(x @ inputs[2 * i] + inputs[2 * i + 1], 0)
                x = y * (tables[i][index] >= q) / (1 - q)
            index += 1
            p = Fin
            hs, cs = [], []
            mu_at = Fin + 2 * sum(cfg["cells"])
            context = state[mu_at + 1:]
            x = np.concatenate([x, context])
            for l, C in enumerate(cfg["cells"]):
                h, c = state[p:p + C], state[p + C:p + 2 * C]
                I = reads[l] or len(x)
                gt = np.concatenate([x[:I], h]) @ inputs[2 * P + 2 * l] + inputs[2 * P + 2 * l + 1]
                c_new = sigmoid(gt[:C]) * np.tanh(gt[C:2 * C]) + sigmoid(gt[2 * C:3 * C]) * c
                h_new = sigmoid(gt[3 * C:4 * C]) * np.tanh(c_new)
                hs.append(cfg["zc"] * h + (1 - cfg["zc"]) * h_new)
                cs.append(cfg["zo"] * c + (1 - cfg["zo"]) * c_new)
                x = h_new
                p += 2 * C
            k = 2 * P + 2 * len(cfg["cells"])
            w_q, b_q, s_q, t_q, w_f, b_f, w_s, b_s = inputs[k:k + 8]
            qv = np.tanh(x @ w_q + b_q) * s_q + t_q
            delta, sig = np.log(np.exp(qv[1]) + 1), np.log(np.exp(qv[2]) + 1)
            mu = state[mu_at] + delta
            a = np.exp(-(np.arange(T) - mu) ** 2 / (2 * sig * sig + 1e-5)) / (math.sqrt(2 * math.pi * sig * sig) + 1e-5)
            context = a @ memory
            row = np.concatenate([x, context])
            out = act(cfg["act"], row @ w_f + b_f)
            stop = sigmoid(row @ w_s + b_s)[:3].max()
            state = np.concatenate([out[:Fin]] + sum(([h, c] for h, c in zip(hs, cs)), []) + [[mu], context])
            outs.append(out)
            stops.append(stop)
            aligns.append(a)
            states.append(state)
        arrays = {"D": D, "T": T, "F": cfg["F"], "act": ACT_CODE[cfg["act"]], "memory": memory,
                  "pos": [p for p, _ in steps], "rates": [q for _, q in steps], "outs": np.array(outs),
                  "stops": stops, "aligns": np.array(aligns), "states": np.array(states), "width": len(state),
                  "inputs": len(inputs), "P": P, "Q": len(cfg["cells"]), "zc": cfg["zc"], "zo": cfg["zo"]}
        for i, v in enumerate(inputs):
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        lines.append(record("tacotron_v4_stream", name, **arrays))
    return lines


def tacotron_v5_stream_cases(rng):
    """Steps of the softmax-Gaussian stream decoder: the mean first in the
    state, a two-layer head (tanh, then linear) giving softplus step and
    width + sigma_eps, the softmax of the log-density at the positions'
    centres, the caller's weights in place of them at some steps, a linear
    frame (the model's tanh not applied), no stop."""
    lines = []
    configs = (
        ("two_layers", [(0, 0.5, False), (1, 0.5, True), (1, 0.0, False), (0, 0.5, False), (1, 0.3, True)],
         dict(Fin=2, prenet=[4, 3], cells=[5, 4], G1=4, G2=3, F=4, zc=0.5, zo=0.1, eps=0.05)),
        ("one_layer", [(0, 0.2, False), (2, 0.6, False)],
         dict(Fin=3, prenet=[3], cells=[4], G1=3, G2=2, F=3, zc=0.0, zo=0.2, eps=0.3)),
    )
    for name, steps, cfg in configs:
        D, T = 3, 6
        g = lambda shape, spread=None: rand32(rng, shape, spread if spread else 1.0 / math.sqrt(shape[0]))
        inputs = []
        width = cfg["Fin"]
        for out in cfg["prenet"]:
            inputs += [g((width, out)), rand32(rng, (out,), 0.3)]
            width = out
        width += D
        for C in cfg["cells"]:
            inputs += [g((width + C, 4 * C)), rand32(rng, (4 * C,), 0.3)]
            width = C
        H = width
        inputs += [g((H, cfg["G1"]), 1.5), rand32(rng, (cfg["G1"],), 0.3), g((cfg["G1"], cfg["G2"]), 1.5),
                   rand32(rng, (cfg["G2"],), 0.3), g((H + D, cfg["F"]), 1.5), rand32(rng, (cfg["F"],), 0.3)]
        P = len(cfg["prenet"])
        bg = np.random.MT19937()
        bg._legacy_seeding(0)
        tables = [(bg.random_raw(10000 * o).astype(np.float32) * np.float32(2.0 ** -32)).astype(np.float64)
                  .reshape(10000, o) for o in cfg["prenet"]]
        memory = rand32(rng, (T, D), 1.0)
        forced = softmax_rows(rand32(rng, (1, T), 2.0))[0]
        Fin = cfg["Fin"]
        state = np.zeros(1 + Fin + 2 * sum(cfg["cells"]) + D)
        index = 0
        outs, aligns, states = [], [], []
        for pos, q, force in steps:
            if pos == 0:
                index = 0
            x = state[1:1 + Fin]
            for i in range(P):
                y = np.maximum(x @ inputs[2 * i] + inputs[2 * i + 1], 0)
                x = y * (tables[i][index] >= q) / (1 - q)
            index += 1
            p = 1 + Fin
            hs, cs = [], []
            context = state[1 + Fin + 2 * sum(cfg["cells"]):]
            x = np.concatenate([x, context])
            for l, C in enumerate(cfg["cells"]):
                h, c = state[p:p + C], state[p + C:p + 2 * C]
                gt = np.concatenate([x, h]) @ inputs[2 * P + 2 * l] + inputs[2 * P + 2 * l + 1]
                c_new = sigmoid(gt[:C]) * np.tanh(gt[C:2 * C]) + sigmoid(gt[2 * C:3 * C]) * c
                h_new = sigmoid(gt[3 * C:]) * np.tanh(c_new)
                hs.append(cfg["zc"] * h + (1 - cfg["zc"]) * h_new)
                cs.append(cfg["zo"] * c + (1 - cfg["zo"]) * c_new)
                x = h_new
                p += 2 * C
            k = 2 * P + 2 * len(cfg["cells"])
            w1, b1, w2, b2, w_o, b_o = inputs[k:k + 6]
            g2 = np.tanh(x @ w1 + b1) @ w2 + b2
            mu = state[0] + np.log(np.exp(g2[0]) + 1)
            sig = np.log(np.exp(g2[1]) + 1) + cfg["eps"]
            d = np.arange(T) + 0.5 - mu
            a = softmax_rows((-np.log(sig) - d * d / (2 * sig * sig))[None, :])[0]
            if force:
                a = forced
            context = a @ memory
            out = np.concatenate([x, context]) @ w_o + b_o
            state = np.concatenate([[mu], out[:Fin]] + sum(([h, c] for h, c in zip(hs, cs)), []) + [context])
            outs.append(out)
            aligns.append(a)
            states.append(state)
        arrays = {"D": D, "T": T, "F": cfg["F"], "act": 0, "memory": memory, "forced": forced,
                  "pos": [p for p, _, _ in steps], "rates": [q for _, q, _ in steps],
                  "forced_at": [int(f) for _, _, f in steps], "outs": np.array(outs), "aligns": np.array(aligns),
                  "states": np.array(states), "width": len(state), "inputs": len(inputs), "P": P,
                  "Q": len(cfg["cells"]), "zc": cfg["zc"], "zo": cfg["zo"], "eps": cfg["eps"]}
        for i, v in enumerate(inputs):
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        lines.append(record("tacotron_v5_stream", name, **arrays))
    return lines


def tacotron_v3_cases(rng):
    """Two calls of the V3 decoder, the second from the states the first
    left, each for a fixed number of steps with the stop far away (the test
    sets the graph's frame limit); a fixed-length case sets its own steps,
    and one long call crosses the wrap of the dropout rows."""
    lines = []
    configs = (
        # random masks, conv bias, tanh attention, two first-stack layers, append projection
        ("random_tanh", 7, dict(K=3, Fc=2, r=2, m=3, Ws=2, prenet=[4, 3], acts=["tanh", "elu"], alphas=[1.0, 0.5],
                                f_stack=[5, 6], S=1, E=4, rate=0.5, use_random=1, zc=0.1, zo=0.3, att_act="tanh",
                                conv_bias=True, norm=1, inv_temp=2.0)),
        # keys from a key memory, 1 appended value, scaled dropout, two residual layers on [h | context]
        ("append_style", 7, dict(K=4, Fc=3, r=3, m=2, Ws=1, prenet=[5], acts=["relu"], alphas=[1.0], f_stack=[4],
                                 S=2, E=0, rate=0.5, use_random=0, zc=0.0, zo=0.2, att_act="relu",
                                 conv_bias=False, norm=0, inv_temp=1.0, mode="append", k=1, Dk=5)),
        # the frame twice, no dropout, no second stack, linear attention, K = 1
        ("double_frame", 7, dict(K=1, Fc=2, r=1, m=3, Ws=3, prenet=[3], acts=["sigmoid"], alphas=[1.0],
                                 f_stack=[4], S=0, E=5, rate=1.0, use_random=1, zc=0.3, zo=0.1, att_act="linear",
                                 conv_bias=True, norm=0, inv_temp=0.5, mode="double")),
        # a duration score of 4 rows fixes the steps; no stop projection
        ("fixed_length", 4, dict(K=2, Fc=2, r=2, m=2, Ws=1, prenet=[3, 3, 2], acts=["relu", "softsign", "none"],
                                 alphas=[1.0, 1.0, 1.0], f_stack=[3], S=1, E=3, rate=0.3, use_random=1, zc=0.2,
                                 zo=0.2, att_act="sigmoid", conv_bias=False, norm=1, inv_temp=1.5, fixed=True)),
        # 340 steps of P = 2: the rows wrap to 0 at step 333
        ("wrap", 340, dict(K=3, Fc=2, r=1, m=2, Ws=1, prenet=[3, 3], acts=["relu", "relu"], alphas=[1.0, 1.0],
                           f_stack=[3], S=0, E=0, rate=0.5, use_random=1, zc=0.0, zo=0.0, att_act="linear",
                           conv_bias=False, norm=0, inv_temp=1.0)),
    )
    for name, steps, cfg in configs:
        D, A, T = 3, 4, 5
        m = TacotronV3Ref(rng, D, A, **cfg)
        memory = rand32(rng, (T, D), 1.0)
        extra = None
        if cfg.get("mode") == "append":
            extra = rand32(rng, (T, cfg["Dk"]), 1.0)
        elif cfg.get("fixed"):
            extra = rand32(rng, (steps, T), 2.0)
        limit = 0 if cfg.get("fixed") else steps
        y1, a1 = m.run(memory, limit, extra)
        y2, a2 = m.run(memory, limit, extra)
        arrays = {"D": D, "A": A, "T": T, "U": cfg["r"], "N": cfg["m"], "Z": cfg["Ws"], "memory": memory,
                  "y1": y1, "y2": y2, "a1": a1, "a2": a2, "steps": steps, "inputs": len(m.inputs),
                  "F": len(cfg["f_stack"]), "S": cfg["S"], "P": len(cfg["prenet"])}
        if extra is not None:
            arrays["extra"] = extra
            arrays["extra_dims"] = extra.shape
        for i, (n, v) in enumerate(m.inputs):
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        lines.append(record("tacotron_v3", name, **arrays))
    return lines


def tacotron_stream_cases(rng):
    """The step decoder driven by its caller: prenet dropout at each step's
    rate over uniform tables (row 0 again at a START step), separate "cifo"
    or joint "icfo" LSTM weights, two location convolutions, an inverse
    temperature, a forced alignment; the state the caller hands back. The
    TF-cell form: one convolution, frames clamped, the last frame carried."""
    lines = []
    # An encoder output of no frames: every step attends to nothing, its
    # context zero.
    for name, hidden, joint, act, inv_t, tf, T in (("separate", [5, 4], 0, 0, 1.0, 0, 5),
                                                   ("joint_tanh", [4], 1, 3, 2.0, 0, 5),
                                                   ("tf_cells", [5, 4], 0, 0, 1.0, 1, 5),
                                                   ("no_frames", [5, 4], 0, 0, 1.0, 0, 0)):
        if T == 0:
            rng = np.random.default_rng(4171)
        N0, W, S, E = 3, 6, 3, 3
        kernels, filters = ([3], [2]) if tf else ([3, 2], [2, 1])
        A = E  # the processed memory is the memory doubled
        g = lambda shape, spread=None: rand32(rng, shape, spread if spread else 1.0 / math.sqrt(shape[0]))
        inputs, prenet = [], [4, 3]
        width = N0
        for out in prenet:
            inputs += [g((width, out)), rand32(rng, (out,), 0.3)]
            width = out
        width += E
        for H in hidden:
            if joint:
                inputs += [g((width + H, 4 * H)), rand32(rng, (4 * H,), 0.3)]
            else:
                inputs += [g((width, 4 * H)), rand32(rng, (4 * H,), 0.3), g((H, 4 * H))]
            width = H
        H = width
        inputs.append(g((H, A)))
        for K, F in zip(kernels, filters):
            inputs += [g((K, F), 1.0), rand32(rng, (F,), 0.3)]
        inputs += [g((sum(filters), A)), rand32(rng, (A,), 1.0), rand32(rng, (A,), 0.3),
                   g((H + E, W), 1.5), rand32(rng, (W,), 0.3), g((H + E, S)), rand32(rng, (S,), 0.3)]
        it = iter(inputs)
        pw = [(next(it), next(it)) for _ in prenet]
        lw = [(next(it), next(it)) if joint else (next(it), next(it), next(it)) for _ in hidden]
        w_q = next(it)
        cw = [(next(it), next(it)) for _ in kernels]
        w_k, v_a, b_q, w_f, b_f, w_s, b_s = (next(it) for _ in range(7))
        bg = np.random.MT19937()
        bg._legacy_seeding(0)
        tables = [(bg.random_raw(10000 * o).astype(np.float32) * np.float32(2.0 ** -32)).reshape(10000, o)
                  for o in prenet]
        memory = rand32(rng, (T, E), 1.0) if T else np.zeros((0, E))
        processed = 2 * memory
        forced = np.array([0.1, 0.5, 0.2, 0.15, 0.05])
        steps = [(0, 0.5, None), (1, 0.5, None), (1, 0.0, None),
                 (2, 0.3, None if tf or T == 0 else forced), (0, 0.5, None), (1, 0.2, None)]
        prev, ctx, cum = np.zeros(N0), np.zeros(E), np.zeros(T)
        hs, cs = [np.zeros(h) for h in hidden], [np.zeros(h) for h in hidden]
        row = 0
        rec = {"outs": [], "stops": [], "aligns": [], "states": []}
        for pos, rate, force in steps:
            if pos == 0:
                row = 0
            x = prev
            for (wp, bp), tab in zip(pw, tables):
                y = np.maximum(x @ wp + bp, 0)
                x = y * (tab[row] >= np.float32(rate)) / (1 - rate)
            row += 1
            x = np.concatenate([x, ctx])
            for i, Hi in enumerate(hidden):
                if joint:
                    gt = np.concatenate([x, hs[i]]) @ lw[i][0] + lw[i][1]
                    gi, gc = gt[:Hi], gt[Hi:2 * Hi]
                else:
                    gt = x @ lw[i][0] + lw[i][1] + hs[i] @ lw[i][2]
                    gc, gi = gt[:Hi], gt[Hi:2 * Hi]
                c_new = np.tanh(gc) * sigmoid(gi) + sigmoid(gt[2 * Hi:3 * Hi]) * cs[i]
                h_new = np.tanh(c_new) * sigmoid(gt[3 * Hi:])
                hs[i] = 0.1 * hs[i] + 0.9 * h_new
                cs[i] = 0.2 * cs[i] + 0.8 * c_new
                x = h_new
            q = x @ w_q + b_q
            feats = []
            for K, (wc, bc) in zip(kernels, cw):
                o = T - 1 + K
                left = (o - T) // 2
                padded = np.concatenate([np.zeros(left), cum, np.zeros(o - T - left)])
                feats.append(np.array([padded[j:j + K] for j in range(T)]).reshape(T, K) @ wc + bc)
            e = (np.tanh(np.concatenate(feats, axis=1) @ w_k + processed + q) @ v_a) * inv_t
            a = np.zeros(0) if T == 0 else softmax_rows(e[None, :])[0] if force is None else force
            cum = cum + a
            ctx = a @ memory
            proj = np.concatenate([x, ctx])
            out = proj @ w_f + b_f
            if act == 3:
                out = np.tanh(out)
            stop = sigmoid(proj @ w_s + b_s)[:3].max()
            if tf:
                prev = out[W - W // 2:W - W // 2 + N0]
                out = np.clip(out, -0.9, 0.8)
            else:
                prev = out[:N0]
            state = [prev] + sum(([h, c] for h, c in zip(hs, cs)), []) + [ctx, cum]
            rec["outs"].append(out)
            rec["stops"].append(stop)
            rec["aligns"].append(a)
            rec["states"].append(np.concatenate(state))
        arrays = {"N0": N0, "W": W, "S": S, "T": T, "E": E, "joint": joint, "act": act, "inv_t": inv_t, "tf": tf,
                  "layers": len(hidden), "kernels": kernels, "memory": memory, "forced": forced,
                  "pos": [st[0] for st in steps], "rates": [st[1] for st in steps],
                  "forced_at": [int(st[2] is not None) for st in steps],
                  "outs": np.array(rec["outs"]), "stops": rec["stops"], "aligns": np.array(rec["aligns"]),
                  "states": np.array(rec["states"]), "inputs": len(inputs)}
        for i, v in enumerate(inputs):
            arrays["in%d" % (i + 1)] = v
            arrays["in%d_dims" % (i + 1)] = v.shape
        lines.append(record("tacotron_stream", name, **arrays))
    return lines



# --- vocoders ---------------------------------------------------------------

def mt_uniform_stream(seed):
    """The graph's draws after kesto_set_random_seed: float32(v) * 2^-32."""
    bg = np.random.MT19937()
    bg._legacy_seeding(seed)
    return lambda: F(F(bg.random_raw()) * F(2.0 ** -32))


def int8_product(v, wq, scale, fast):
    """v (floats) times the int8 [K, N] weight with per-column scales, as the
    engine computes it: v quantised per row; with `fast` and K a multiple of
    16, (v_q + 128) * w summed in adjacent pairs clipped to 16 bits, less
    128 * the column sums. Returns the floats and the clipped pair count."""
    q, rs = int8_rows(np.asarray(v, dtype=np.float64))
    K = len(q)
    clipped = 0
    if fast and K % 16 == 0:
        prods = (q + 128)[:, None] * wq.astype(np.int64)
        pairs = prods[0::2] + prods[1::2]
        clipped = int(np.sum((pairs > 32767) | (pairs < -32768)))
        acc = np.clip(pairs, -32768, 32767).sum(axis=0) - 128 * wq.astype(np.int64).sum(axis=0)
    else:
        acc = q @ wq.astype(np.int64)
    out = np.array([F(F(F(float(p)) * rs) * F(sc)) for p, sc in zip(acc, scale)], dtype=np.float64)
    return out, clipped


def wavernn_ref(x, w_r, w_o1, w_o2, w_o3, w_o4, w, bias, fine_bias, H, C, draw, h=None, pair=(0.0, 0.0),
                mode="float"):
    """Samples coarse * 256 + fine per row; the state and the fed-back pair
    go on from `h` and `pair`. Weights are floats, or (int8, scales) pairs
    with mode "normal" (exact) or "fast" (clipped pairs)."""
    h = np.zeros(2 * H) if h is None else h.copy()
    c_prev, f_prev = pair
    clipped = [0]

    def mul(v, wt):
        if mode == "float":
            return v @ wt
        y, n = int8_product(v, wt[0], wt[1], mode == "fast")
        clipped[0] += n
        return y

    def unit(cond, rec, cp, wc, fp, wf, b, cc, wcur, hh):
        g = cond + b + cp * wc + fp * wf + cc * wcur
        u = sigmoid(g[:H] + rec[:H])
        r = sigmoid(g[H:2 * H] + rec[H:2 * H])
        e = np.tanh(r * rec[2 * H:] + g[2 * H:])
        return (1 - u) * e + u * hh

    def sample(p):
        u = draw()
        acc = F(0)
        for i, v in enumerate(p.astype(F)):
            acc = F(acc + v)
            if u < acc:
                return i
        return len(p) - 1

    out = []
    span = F(C - 1)
    for row in x:
        rec = mul(h, w_r)
        h[:H] = unit(row[:3 * H], rec[:3 * H], c_prev, w[0, :3 * H], f_prev, w[1, :3 * H], bias[:3 * H], 0.0,
                     fine_bias, h[:H])
        coarse = sample(softmax_rows(mul(np.maximum(mul(h[:H], w_o1), 0), w_o2)[None, :])[0])
        c = float(F(F(F(coarse + coarse) / span) + F(-1)))
        h[H:] = unit(row[3 * H:], rec[3 * H:], c_prev, w[0, 3 * H:], f_prev, w[1, 3 * H:], bias[3 * H:], c,
                     fine_bias, h[H:])
        fine = sample(softmax_rows(mul(np.maximum(mul(h[H:], w_o3), 0), w_o4)[None, :])[0])
        out.append(coarse * 256 + fine)
        c_prev, f_prev = c, float(F(F(F(fine + fine) / span) + F(-1)))
    return np.array(out, dtype=np.float64), h, (c_prev, f_prev), clipped[0]


def int8_weight(rng, shape):
    q = rng.integers(-127, 128, shape).astype(np.int64)
    scale = np.vectorize(f32)(rng.uniform(0.5, 1.5, shape[1]) / (127.0 * math.sqrt(shape[0])))
    return q, scale


def wavernn_cases(rng):
    """Float weights (normal mode whatever was asked; H 5 leaves a scalar
    unit), and int8 weights in exact normal mode and in fast mode, whose
    16-bit pairs clip (H 16: every product's width a multiple of 16)."""
    lines = []
    for name, H, C, T, seed in (("float", 5, 12, 30, 7), ("int8", 16, 32, 40, 11)):
        x = rand32(rng, (T, 6 * H), 1.0)
        w = rand32(rng, (2, 6 * H), 0.5)
        bias = rand32(rng, (6 * H,), 0.3)
        fine_bias = rand32(rng, (3 * H,), 0.5)
        arrays = {"H": H, "C": C, "T": T, "seed": seed, "x": x, "w": w, "bias": bias, "fine_bias": fine_bias}
        shapes = [(2 * H, 6 * H), (H, H), (H, C), (H, H), (H, C)]
        if name == "float":
            ws = [rand32(rng, s, 1.5 / math.sqrt(s[0])) for s in shapes]
            y, _, _, _ = wavernn_ref(x, *ws, w, bias, fine_bias, H, C, mt_uniform_stream(seed))
            arrays["y"] = y
            # 13 rows, then the pair restarted at (0, 0) with h kept.
            draw = mt_uniform_stream(seed)
            y1, h, _, _ = wavernn_ref(x[:13], *ws, w, bias, fine_bias, H, C, draw)
            y2, _, _, _ = wavernn_ref(x[13:], *ws, w, bias, fine_bias, H, C, draw, h=h)
            arrays["y_restart"] = np.concatenate([y1, y2])
            for k, v in enumerate(ws):
                arrays["w%d" % k] = v
        else:
            ws = [int8_weight(rng, s) for s in shapes]
            for mode in ("normal", "fast"):
                y, _, _, clipped = wavernn_ref(x, *ws, w, bias, fine_bias, H, C, mt_uniform_stream(seed), mode=mode)
                if mode == "fast" and clipped == 0:
                    raise RuntimeError("no clipped pair in the fast case")
                arrays["y_" + mode] = y
            if np.array_equal(arrays["y_normal"], arrays["y_fast"]):
                raise RuntimeError("fast mode does not differ from exact products")
            for k, (q, sc) in enumerate(ws):
                arrays["w%d" % k] = q
                arrays["s%d" % k] = sc
        lines.append(record("wavernn", name, **arrays))
    return lines


def sparse32_random(rng, K, M, max_entries=3):
    """A block-sparse [K, M] weight: per group of 16 outputs a count and that
    many distinct inputs (some groups none), each with 16 weights."""
    diag = rand32(rng, (M,), 0.3)
    index, values = [], []
    for g in range(M // 16):
        n = 0 if g % 5 == 2 else int(rng.integers(1, max_entries + 1))
        picks = rng.choice(K, size=min(n, K), replace=False)
        index.append(len(picks))
        for j in picks:
            index.append(int(j))
            values.append(rand32(rng, (16,), 1.0 / math.sqrt(K)))
    values = np.concatenate(values) if values else np.zeros(0)
    return diag, np.array(index, dtype=np.int64), values


def sparse32_product(w, x):
    diag, index, values = w
    M = len(diag)
    K = len(x)
    y = np.array([diag[i] * x[i % K] for i in range(M)], dtype=np.float64)
    at, v = 0, 0
    for g in range(M // 16):
        n = int(index[at])
        at += 1
        for _ in range(n):
            y[16 * g:16 * g + 16] += values[16 * v:16 * v + 16] * x[int(index[at])]
            at += 1
            v += 1
    return y


_LIBM = ctypes.CDLL(ctypes.util.find_library("m"))
_LIBM.expf.restype = ctypes.c_float
_LIBM.expf.argtypes = [ctypes.c_float]


def mulaw_expand32(x, divisor):
    """The engine's single-precision expansion of class x over divisor,
    rounded; the C library's expf, so that no rounding tie differs."""
    v = F(F(x) - F(128))
    sign = F(128.50196) if v >= 0 else F(-128.50196)
    e = F(_LIBM.expf(float(F(F(F(abs(v)) * F(0.0078125)) * F(5.5451775)))))
    q = F(F(F(e - F(1)) * sign) / F(divisor))
    return float(np.sign(q) * np.floor(abs(float(q)) + 0.5))


def lpcnet_ref(m, feats, N, draw=None, threshold=None, low=None, hi=None, choose=None, st=None):
    """Full-band samples and the expanded band values of each frame; the
    states (h_A, h_B, filter histories, last classes) go on from `st`."""
    Na, Nb, C, P, H = m["Na"], m["Nb"], m["C"], m["P"], 3 * m["Na"]
    if st is None:
        st = {"hA": np.zeros(Na), "hB": np.zeros(Nb), "hist": np.zeros((8, 127)), "idx": [128] * 8}
    hA, hB, hist, idx = st["hA"].copy(), st["hB"].copy(), st["hist"].copy(), list(st["idx"])

    def gru(x, hr, h):
        n = len(h)
        r = sigmoid(x[:n] + hr[:n])
        z = sigmoid(x[n:2 * n] + hr[n:2 * n])
        c = np.tanh(x[2 * n:] + r * hr[2 * n:])
        return z * h + (1 - z) * c

    proj = feats @ m["w2"] + m["b3"]
    ys, bands_out = [], []
    for f in range(len(feats)):
        row = np.zeros(N)
        for s in range(N // 8):
            a = proj[f].copy()
            for k in range(8):
                a = a + m["emb"][k * P + idx[k]]
            hA = gru(a, sparse32_product(m["w4"], hA) + m["b5"], hA)
            v = np.concatenate([hA, feats[f]])
            hB = gru(sparse32_product(m["w6"], v) + m["b7"], sparse32_product(m["w8"], hB) + m["b9"], hB)
            o = sparse32_product(m["w10"], hB) + m["b11"].ravel()
            o = o / (1 + np.abs(o)) * m["f12"].ravel()
            o = o.reshape(8, 2 * C)
            probs = softmax_rows(o[:, :C] + o[:, C:])
            if choose is not None:
                idx = list(choose(probs))
            else:
                for k in range(8):
                    t = F(threshold[k])
                    acc, sums = F(0), []
                    for pj in probs[k].astype(F):
                        acc = F(acc + (F(pj - t) if t < pj else F(0)))
                        sums.append(acc)
                    u = draw()
                    target = F(F(low[k]) + F(F(F(hi[k]) - F(low[k])) * F(u * sums[-1])))
                    idx[k] = next((j for j in range(C - 1) if sums[j] > target), C - 1)
            for k in range(8):
                row[8 * s + k] = idx[k]
        row = np.array([mulaw_expand32(row[c], m["div"][c % 8]) for c in range(N)])
        bands_out.append(row.copy())
        y = np.zeros(N)
        for k in range(8):
            b = np.concatenate([hist[k], np.zeros(N)])
            b[127::8] = row[k::8] / 32767.0
            hist[k] = b[N:N + 127]
            y += np.array([np.dot(m["filt"][k], b[n:n + 128]) for n in range(N)])
        ys.append(y * 32767.0 * 8.0)
    return np.array(ys), np.array(bands_out), {"hA": hA, "hB": hB, "hist": hist, "idx": idx}


def band_energies(signal, bands=8):
    """Energy of each of `bands` equal slices of the magnitude spectrum up
    to the Nyquist bin (a naive DFT, as the test computes it)."""
    n = len(signal)
    half = n // 2
    k = np.arange(half)[:, None]
    t = np.arange(n)[None, :]
    spec = np.abs((signal[None, :] * np.exp(-2j * np.pi * k * t / n)).sum(axis=1)) ** 2
    return np.array([spec[b * half // bands:(b + 1) * half // bands].sum() for b in range(bands)])


def lpcnet_model(rng, D=4, Na=16, Nb=16, C=256):
    H = 3 * Na
    P = C
    m = {"D": D, "Na": Na, "Nb": Nb, "C": C, "P": P}
    m["emb"] = rand32(rng, (8 * P, H), 0.3)
    m["w2"] = rand32(rng, (D, H), 0.5)
    m["b3"] = rand32(rng, (H,), 0.2)
    m["w4"] = sparse32_random(rng, Na, 3 * Na)
    m["b5"] = rand32(rng, (3 * Na,), 0.2)
    m["w6"] = sparse32_random(rng, Na + D, 3 * Nb)
    m["b7"] = rand32(rng, (3 * Nb,), 0.2)
    m["w8"] = sparse32_random(rng, Nb, 3 * Nb)
    m["b9"] = rand32(rng, (3 * Nb,), 0.2)
    m["w10"] = sparse32_random(rng, Nb, 16 * C, 4)
    m["b11"] = rand32(rng, (8, 2 * C), 0.5)
    m["f12"] = np.vectorize(f32)(rng.uniform(1.0, 5.0, (8, 2 * C)))
    # A low-pass prototype moved to each band's centre, as a bank would be.
    taps = np.arange(128) - 63.5
    proto = np.sinc(taps / 16.0) * np.hanning(128) / 16.0
    m["filt"] = np.vectorize(f32)(np.array([proto * np.cos(np.pi * (k + 0.5) * taps / 8.0) * 8.0
                                            for k in range(8)]))
    m["div"] = np.vectorize(f32)(rng.uniform(1.0, 3.0, 8))
    return m


def lpcnet_cases(rng):
    """One model; seeded draws with the attribute thresholds (80 samples a
    frame), with graph thresholds and random ranges (160), with the
    attribute threshold those replace, and classes picked by a callback
    (each band's most likely class)."""
    m = lpcnet_model(rng)
    arrays = {k: m[k] for k in ("D", "Na", "Nb", "C", "P", "emb", "w2", "b3", "b5", "b7", "b9", "b11", "f12",
                                "filt", "div")}
    for k in ("w4", "w6", "w8", "w10"):
        arrays[k + "_diag"], arrays[k + "_index"], arrays[k + "_values"] = m[k]
    F_ = 4
    feats = rand32(rng, (F_, m["D"]), 1.0)
    arrays["x"] = feats
    arrays["seed"] = 7
    y, b, _ = lpcnet_ref(m, feats, 80, mt_uniform_stream(7), [0.005] * 8, [0.0] * 8, [1.0] * 8)
    arrays["y80"], arrays["bands80"] = y, b
    arrays["energy80"] = band_energies(y.ravel())
    graph_t = [0.001 * (k + 1) for k in range(8)]
    low = [0.05 * k for k in range(8)]
    hi = [0.5 + 0.05 * k for k in range(8)]
    arrays["graph_threshold"], arrays["random_low"], arrays["random_hi"] = graph_t, low, hi
    y, b, _ = lpcnet_ref(m, feats, 160, mt_uniform_stream(7), graph_t, low, hi)
    arrays["y160"], arrays["bands160"] = y, b
    y, b, _ = lpcnet_ref(m, feats, 160, mt_uniform_stream(7), [0.1] * 8, low, hi)
    arrays["y160_attr"], arrays["bands160_attr"] = y, b
    y, b, _ = lpcnet_ref(m, feats, 80, choose=lambda p: [int(np.argmax(r)) for r in p])
    arrays["y_callback"], arrays["bands_callback"] = y, b
    arrays["energy_callback"] = band_energies(y.ravel())
    if len(set(np.ravel(arrays["bands80"]))) < 8:
        raise RuntimeError("the drawn classes hardly vary")
    return [record("lpcnet_sample", "small", **arrays)]


def duration_score_cases(rng):
    """v1 (minus the scaled squared distance from each phone's centre) and
    v2 (a unit Gaussian around it) for five durations; sums left to right in
    single precision, the frame count the total rounded half away from 0."""
    d = np.vectorize(f32)(rng.uniform(0.5, 4.0, 5))
    scale = f32(0.7)
    ends = np.cumsum(d.astype(F)).astype(F).astype(np.float64)
    total = float(ends[-1])
    R = int(math.floor(total + 0.5))
    starts = np.concatenate([[0.0], ends[:-1]])
    t = np.arange(R, dtype=np.float64)[:, None]
    v1 = -(scale * ((d * 0.5 - ends) + t) ** 2)
    v2 = np.exp(-((t - (starts + d * 0.5)) ** 2)) * scale
    return [record("duration_score", name, d=d, scale=scale, R=R, y=y) for name, y in (("v1", v1), ("v2", v2))]


def melrnn_cases(rng):
    """Frames from input rows and the previous frame: a softsign prenet, two
    stacked GRUs (gates r, z, n; reset on the recurrent part after its bias)
    and a projection, from zero states."""
    X, W0, H0, H1, M, T = 3, 4, 5, 6, 4, 9
    shapes = {"w0": (M, W0), "b0": (W0,), "w_rzw0": (X + W0, 3 * H0), "wb_rzw0": (3 * H0,),
              "u_rzw0": (H0, 3 * H0), "ub_rzw0": (3 * H0,), "w_rzw1": (H0, 3 * H1), "wb_rzw1": (3 * H1,),
              "u_rzw1": (H1, 3 * H1), "ub_rzw1": (3 * H1,), "w1": (H1, M), "b1": (M,)}
    w = {k: rand32(rng, s, 0.6) for k, s in shapes.items()}
    x = rand32(rng, (T, X), 1.0)

    def gru(a, r, h):
        n = len(h)
        rr = sigmoid(a[:n] + r[:n])
        z = sigmoid(a[n:2 * n] + r[n:2 * n])
        c = np.tanh(a[2 * n:] + rr * r[2 * n:])
        return z * h + (1 - z) * c

    h0, h1, prev, ys = np.zeros(H0), np.zeros(H1), np.zeros(M), []
    for row in x:
        p = prev @ w["w0"] + w["b0"]
        p = p / (1 + np.abs(p))
        u = np.concatenate([row, p])
        h0 = gru(u @ w["w_rzw0"] + w["wb_rzw0"], h0 @ w["u_rzw0"] + w["ub_rzw0"], h0)
        h1 = gru(h0 @ w["w_rzw1"] + w["wb_rzw1"], h1 @ w["u_rzw1"] + w["ub_rzw1"], h1)
        prev = h1 @ w["w1"] + w["b1"]
        ys.append(prev)
    return [record("melrnn", "small", X=X, W0=W0, H0=H0, H1=H1, M=M, T=T, x=x, y=np.array(ys), **w)]


def tp_ar_cases(rng):
    """Frames fed back through a ReLU prenet (uniform tables from one MT19937
    seeded 0, row t mod 1000, masks where u < rate, kept values / (1 - rate)),
    joined with the row, zoneout LSTMs (icfo blocks; h blended with the cell
    rate, c with the output rate) and a projection; an optional softplus on
    the fed-back frame and a final activation on the output only."""
    def case(name, Dx, D, prenet, hidden, T, split, rate, zc, zo, act_in_loop, full_concat, activation):
        bg = np.random.MT19937()
        bg._legacy_seeding(0)
        tables = [bg.random_raw(1000 * w).astype(np.float32).reshape(1000, w) * np.float32(2.0 ** -32)
                  for w in prenet]
        arrays, ws = {}, []
        width = D
        for i, w in enumerate(prenet):
            ws.append((rand32(rng, (width, w), 0.5), rand32(rng, (w,), 0.2)))
            width = w
        lw, In = [], prenet[-1] + Dx
        for H in hidden:
            lw.append((rand32(rng, (In + H, 4 * H), 1.0), rand32(rng, (4 * H,), 0.2)))
            In = H
        wp = rand32(rng, (hidden[-1] + (Dx if full_concat else 0), D), 0.5)
        bp = rand32(rng, (D,), 0.2)
        x = rand32(rng, (T, Dx), 1.0)
        keep = float(np.float32(1.0) / np.float32(1.0 - np.float32(rate)))

        def decode(calls):
            prev = np.zeros(D)
            hs = [np.zeros(H) for H in hidden]
            cs = [np.zeros(H) for H in hidden]
            ys, t = [], 0
            for n in calls:
                for step in range(n):
                    r = step % 1000
                    v = prev
                    for i, (w, b) in enumerate(ws):
                        v = np.maximum(v @ w + b, 0.0)
                        v = np.where(tables[i][r] < np.float32(rate), 0.0, v * keep)
                    e = np.concatenate([v, x[t]])
                    for i, (w, b) in enumerate(lw):
                        H = hidden[i]
                        g = np.concatenate([e, hs[i]]) @ w + b
                        c_new = sigmoid(g[:H]) * np.tanh(g[H:2 * H]) + sigmoid(g[2 * H:3 * H]) * cs[i]
                        h_new = sigmoid(g[3 * H:]) * np.tanh(c_new)
                        hs[i] = (1 - zc) * h_new + zc * hs[i]
                        cs[i] = (1 - zo) * c_new + zo * cs[i]
                        e = h_new
                    pin = np.concatenate([e, x[t]]) if full_concat else e
                    y = pin @ wp + bp
                    if act_in_loop == "softplus":
                        y = np.log1p(np.exp(y))
                    prev = y
                    ys.append(y)
                    t += 1
            y = np.array(ys)
            return np.tanh(y) if activation == "tanh" else y

        y, y_split = decode([T]), decode([split, T - split])
        if np.max(np.abs(y - y_split)) < 1e-2:
            raise RuntimeError("restarting the tables hardly changes the frames")
        for i, (w, b) in enumerate(ws):
            arrays["wp%d" % i], arrays["bp%d" % i] = w, b
        for i, (w, b) in enumerate(lw):
            arrays["wl%d" % i], arrays["bl%d" % i] = w, b
        return record("tp_ar_decoder", name, Dx=Dx, D=D, T=T, P=len(prenet), L=len(hidden), rate=np.float32(rate),
                      zc=np.float32(zc), zo=np.float32(zo), widths=np.array(prenet + hidden, dtype=np.float64),
                      x=x, w_proj=wp, b_proj=bp, y=y, split=split, y_split=y_split, **arrays)
    return [case("softplus_concat", 3, 5, [6, 4], [8, 4], 9, 4, 0.5, 0.1, 0.3, "softplus", True, "tanh"),
            case("plain_wrap", 2, 3, [4], [4], 1004, 1001, 0.5, 0.0, 0.0, "none", False, "none")]



class TpArStackRef:
    """The step the Tp-AR decoders share: a ReLU prenet on the frame fed
    back with uniform tables (1000 rows a layer, row t mod 1000 of each call,
    zero where u < rate, the rest / (1 - rate)), then zoneout LSTMs (icfo;
    h blended with the cell rate, c with the output rate). `bg` supplies the
    tables and is left where they end."""
    def __init__(self, rng, bg, D, first_in, prenet, hidden, rate, zc, zo):
        self.tables = [bg.random_raw(1000 * w).astype(np.float32).reshape(1000, w) * np.float32(2.0 ** -32)
                       for w in prenet]
        self.ws, width = [], D
        for w in prenet:
            self.ws.append((rand32(rng, (width, w), 0.5), rand32(rng, (w,), 0.2)))
            width = w
        self.lw, In = [], first_in
        for H in hidden:
            self.lw.append((rand32(rng, (In + H, 4 * H), 1.0), rand32(rng, (4 * H,), 0.2)))
            In = H
        self.D, self.hidden, self.rate, self.zc, self.zo = D, hidden, rate, zc, zo
        self.keep = float(np.float32(1.0) / np.float32(1.0 - np.float32(rate)))
        self.clear()

    def clear(self):
        self.prev = np.zeros(self.D)
        self.hs = [np.zeros(H) for H in self.hidden]
        self.cs = [np.zeros(H) for H in self.hidden]

    def prenet(self, step):
        v = self.prev
        for i, (w, b) in enumerate(self.ws):
            v = np.maximum(v @ w + b, 0.0)
            v = np.where(self.tables[i][step % 1000] < np.float32(self.rate), 0.0, v * self.keep)
        return v

    def lstm(self, e, residual=None):
        for i, (w, b) in enumerate(self.lw):
            H = self.hidden[i]
            g = np.concatenate([e, self.hs[i]]) @ w + b
            c_new = sigmoid(g[:H]) * np.tanh(g[H:2 * H]) + sigmoid(g[2 * H:3 * H]) * self.cs[i]
            h_new = sigmoid(g[3 * H:]) * np.tanh(c_new)
            self.hs[i] = (1 - self.zc) * h_new + self.zc * self.hs[i]
            self.cs[i] = (1 - self.zo) * c_new + self.zo * self.cs[i]
            e = h_new if residual is None else h_new + residual
        return e

    def arrays(self):
        out = {}
        for i, (w, b) in enumerate(self.ws):
            out["wp%d" % i], out["bp%d" % i] = w, b
        for i, (w, b) in enumerate(self.lw):
            out["wl%d" % i], out["bl%d" % i] = w, b
        return out


def seeded_mt(seed=0):
    bg = np.random.MT19937()
    bg._legacy_seeding(seed)
    return bg


class PolarRef:
    """Marsaglia's polar method in single precision on float32(r) * 2^-32
    uniforms, the pair's second value kept; draws outside [-2, 2] dropped."""
    def __init__(self, bg):
        self.bg, self.saved = bg, None

    def uniform(self):
        return F(F(self.bg.random_raw()) * F(2.0 ** -32))

    def normal(self):
        if self.saved is not None:
            v, self.saved = self.saved, None
            return v
        while True:
            u = F(2) * self.uniform() - F(1)
            v = F(2) * self.uniform() - F(1)
            s = u * u + v * v
            if F(0) < s <= F(1):
                break
        f = np.sqrt(F(-2) * np.log(s) / s)
        self.saved = v * f
        return u * f

    def truncated(self):
        while True:
            e = self.normal()
            if -2 <= e <= 2:
                return float(e)


def tp_ar_v2_cases(rng):
    """Latent frames drawn value by value from Gaussian mixtures (the heaviest
    component's mean + its deviation times a truncated normal, clamped to
    [-1, 1]); value 0 from a projection of the top layer, value i + 1 from a
    ReLU network over the top layer plus the embeddings of values 0 .. i."""
    def case(name, Dx, prenet, hidden, Ks, M, T, rate, zc, zo, reset, activation):
        R = len(Ks)
        bg = seeded_mt()
        st = TpArStackRef(rng, bg, R, prenet[-1] + Dx, prenet, hidden, rate, zc, zo)
        H = hidden[-1]

        def mixture_bias(K):
            # Deviations near e^-1.5 keep most draws inside the clamp.
            b = rand32(rng, (3 * K,), 0.3)
            b[2 * K:] = np.vectorize(f32)(b[2 * K:] - 1.5)
            return b

        proj = [(rand32(rng, (H, 3 * Ks[0]), 0.3), mixture_bias(Ks[0]))]
        mlp = []
        for i in range(R - 1):
            proj.append((rand32(rng, (1, H), 1.0), rand32(rng, (H,), 0.2)))
            mlp.append((rand32(rng, (H, M), 0.8), rand32(rng, (M,), 0.2),
                        rand32(rng, (M, 3 * Ks[i + 1]), 0.3), mixture_bias(Ks[i + 1])))
        x = rand32(rng, (T, Dx), 1.0)
        draws = [PolarRef(bg)]

        def sample(p):
            K = len(p) // 3
            k = int(np.argmax(p[:K]))
            v = p[K + k] + np.exp(p[2 * K + k]) * draws[0].truncated()
            return min(max(v, -1.0), 1.0)

        def call():
            if reset:
                draws[0] = PolarRef(seeded_mt())
            ys = []
            for t in range(T):
                v = st.prenet(t)
                h = st.lstm(np.concatenate([v, x[t]]))
                out = [sample(h @ proj[0][0] + proj[0][1])]
                acc = np.zeros(H)
                for i in range(R - 1):
                    acc = acc + out[i] * proj[i + 1][0][0] + proj[i + 1][1]
                    w0, b0, w1, b1 = mlp[i]
                    a = np.maximum((h + acc) @ w0 + b0, 0.0)
                    out.append(sample(a @ w1 + b1))
                st.prev = np.array(out)
                ys.append(st.prev)
            y = np.array(ys)
            return np.tanh(y) if activation == "tanh" else y

        y1 = call()
        y2 = call()
        arrays = st.arrays()
        arrays["wq0"], arrays["bq0"] = proj[0]
        for i in range(R - 1):
            arrays["wq%d" % (i + 1)], arrays["bq%d" % (i + 1)] = proj[i + 1]
            for j, a in enumerate(mlp[i]):
                arrays["m%d_%d" % (i, j)] = a
        return record("tp_ar_decoder_v2", name, Dx=Dx, T=T, M=M, Ks=np.array(Ks, dtype=np.float64),
                      P=len(prenet), L=len(hidden), rate=np.float32(rate), zc=np.float32(zc), zo=np.float32(zo),
                      widths=np.array(prenet + hidden, dtype=np.float64), x=x, y1=y1, y2=y2, **arrays)
    return [case("three_values", 3, [6, 4], [8, 4], [2, 3, 1], 5, 7, 0.5, 0.1, 0.3, False, "tanh"),
            case("one_value_reset", 2, [4], [4], [3], 0, 6, 0.25, 0.0, 0.2, True, "none")]


def tp_ar_infullres_cases(rng):
    """A tanh projection of the row leads the first LSTM input and is added
    to every layer's output, never to its states; the top layer's output is
    projected to the frame fed back."""
    def case(name, Dx, D, prenet, E, L, T, split, rate, zc, zo):
        st = TpArStackRef(rng, seeded_mt(), D, E + prenet[-1], prenet, [E] * L, rate, zc, zo)
        wi, bi = rand32(rng, (Dx, E), 0.8), rand32(rng, (E,), 0.2)
        wo, bo = rand32(rng, (E, D), 0.5), rand32(rng, (D,), 0.2)
        x = rand32(rng, (T, Dx), 1.0)

        def decode(calls):
            st.clear()
            ys, t = [], 0
            for n in calls:
                for step in range(n):
                    v = st.prenet(step)
                    pr = np.tanh(x[t] @ wi + bi)
                    top = st.lstm(np.concatenate([pr, v]), residual=pr)
                    st.prev = top @ wo + bo
                    ys.append(st.prev)
                    t += 1
            return np.array(ys)

        y, y_split = decode([T]), decode([split, T - split])
        if rate > 0 and np.max(np.abs(y - y_split)) < 1e-2:
            raise RuntimeError("restarting the tables hardly changes the frames")
        return record("tp_ar_decoder_infullres", name, Dx=Dx, D=D, E=E, T=T, split=split, P=len(prenet), L=L,
                      rate=np.float32(rate), zc=np.float32(zc), zo=np.float32(zo),
                      widths=np.array(prenet, dtype=np.float64), x=x, wi=wi, bi=bi, wo=wo, bo=bo, y=y,
                      y_split=y_split, **st.arrays())
    return [case("two_layers", 2, 3, [8, 6], 4, 2, 8, 5, 0.2, 0.1, 0.3),
            case("negative_rate", 3, 2, [4], 8, 1, 4, 2, -0.25, 0.0, 0.0)]


def tp_ar_fullcov_cases(rng):
    """Latent frames mean + U^-1 n of the heaviest component, U upper
    triangular (exp of the first h parameters on the diagonal, the rest
    above it row by row), n a column of truncated normals drawn once after
    the dropout tables from the same generator, carried on across calls;
    clamped to [-1, 1]."""
    def case(name, Dx, h, G, prenet, hidden, pi, mu, cov, T, rate, zc, zo, calls):
        bg = seeded_mt()
        st = TpArStackRef(rng, bg, h, prenet[-1] + Dx, prenet, hidden, rate, zc, zo)
        draws = PolarRef(bg)
        noise = np.array([draws.truncated() for _ in range(h * 1000)]).reshape(h, 1000)
        c = h * (h + 1) // 2
        H = hidden[-1]

        def net(widths, last, scale):
            layers, In = [], H
            for w in widths + [last]:
                layers.append((rand32(rng, (In, w), scale), rand32(rng, (w,), 0.2)))
                In = w
            return layers

        nets = [net(pi, G, 1.0), net(mu, G * h, 0.3), net(cov, G * c, 0.3)]
        # Diagonal parameters near 1.5 give deviations near e^-1.5, inside the clamp.
        b = nets[2][-1][1]
        for k in range(G):
            b[k * c:k * c + h] = np.vectorize(f32)(b[k * c:k * c + h] + 1.5)
        x = rand32(rng, (T, Dx), 1.0)

        def forward(layers, v):
            for i, (w, b) in enumerate(layers):
                v = v @ w + b
                if i + 1 < len(layers):
                    v = np.maximum(v, 0.0)
            return v

        ys, index = [], 0
        for n_steps in calls:
            for step in range(n_steps):
                t = len(ys) % T
                v = st.prenet(step)
                s = st.lstm(np.concatenate([v, x[t]]))
                k = int(np.argmax(forward(nets[0], s)))
                m = forward(nets[1], s)[k * h:(k + 1) * h]
                p = forward(nets[2], s)[k * c:(k + 1) * c]
                U = np.diag(np.exp(p[:h]))
                q = h
                for i in range(h):
                    for j in range(i + 1, h):
                        U[i, j] = p[q]
                        q += 1
                index %= 1000
                z = np.linalg.solve(U, noise[:, index])
                index += 1
                st.prev = np.clip(z + m, -1.0, 1.0)
                ys.append(st.prev)
        arrays = st.arrays()
        for tag, layers in zip(("pi", "mu", "cov"), nets):
            for i, (w, b) in enumerate(layers):
                arrays["%s_w%d" % (tag, i)], arrays["%s_b%d" % (tag, i)] = w, b
        return record("tp_ar_decoder_fullcov", name, Dx=Dx, h=h, G=G, T=T, P=len(prenet), L=len(hidden),
                      n_pi=len(nets[0]), n_mu=len(nets[1]), n_cov=len(nets[2]),
                      rate=np.float32(rate), zc=np.float32(zc), zo=np.float32(zo),
                      widths=np.array(prenet + hidden, dtype=np.float64),
                      net_widths=np.array(pi + mu + cov, dtype=np.float64), calls=np.array(calls, dtype=np.float64),
                      x=x, y=np.array(ys), noise=noise[:, :8], **arrays)
    return [case("h2_three_components", 3, 2, 3, [5], [8], [6], [5], [4], 6, 0.5, 0.1, 0.3, [6, 6]),
            case("h3_wrap", 2, 3, 2, [4], [4, 4], [], [4], [6], 1002, 0.5, 0.0, 0.0, [1002])]


def lip_wave(n, salt, scale):
    """The lip decoder's large weights, from a formula both sides compute in
    double precision and round once."""
    return (scale * np.sin(0.61803398875 * np.arange(n, dtype=np.float64) + salt)).astype(np.float32).astype(np.float64)


def liptransfer_cases(rng):
    """A GRU (r, z, n blocks; the reset gate scales h before its product, no
    recurrent bias) whose state is decoded by two ReLU layers and four ReLU
    3x3 transposed convolutions (5x5x128 -> 10x10x128 -> 20x20x64 -> 20x20x16
    -> 20x20x1, the first two stride 2 unpadded, the last two stride 1 padded
    by 1) into one 20x20 image a frame."""
    H, P, Dx, T = 4, 7, 5, 3
    w1, b2 = rand32(rng, (P, 3 * H), 0.7), rand32(rng, (3 * H,), 0.2)
    w3 = rand32(rng, (H, 3 * H), 0.7)
    x = rand32(rng, (T, Dx), 1.0)
    # (count, salt, scale) of inputs 12 to 23
    spec = [(H * 256, 0.1, 0.5), (256, 0.2, 0.1), (256 * 3200, 0.3, 0.08), (3200, 0.4, 0.1),
            (1152 * 128, 0.5, 0.06), (128, 0.6, 0.1), (576 * 128, 0.7, 0.05), (64, 0.8, 0.1),
            (144 * 64, 0.9, 0.06), (16, 1.0, 0.1), (9 * 16, 1.1, 0.2), (1, 1.2, 0.1)]
    wv = [lip_wave(*s) for s in spec]
    layers = [(5, 128, 10, 128, 0, 2), (10, 128, 20, 64, 0, 2), (20, 64, 20, 16, 1, 1), (20, 16, 20, 1, 1, 1)]

    def deconv(img, f, b, in_side, in_c, out_side, out_c, pad, stride):
        f = f.reshape(3, 3, out_c, in_c)
        out = np.zeros((out_side, out_side, out_c))
        for y in range(in_side):
            for xx in range(in_side):
                for i in range(3):
                    for j in range(3):
                        oy, ox = y * stride - pad + i, xx * stride - pad + j
                        if 0 <= oy < out_side and 0 <= ox < out_side:
                            out[oy, ox] += f[i, j] @ img[y, xx]
        return np.maximum(out + b, 0.0)

    h = np.zeros(H)
    ys = []
    for t in range(T):
        u = np.concatenate([x[t], np.zeros(P - Dx)])
        g = u @ w1 + b2
        a = h @ w3
        r = sigmoid(g[:H] + a[:H])
        z = sigmoid(g[H:2 * H] + a[H:2 * H])
        n = np.tanh(g[2 * H:] + (r * h) @ w3[:, 2 * H:])
        h = z * h + (1 - z) * n
        f1 = np.maximum(h @ wv[0].reshape(H, 256) + wv[1], 0.0)
        img = np.maximum(f1 @ wv[2].reshape(256, 3200) + wv[3], 0.0).reshape(5, 5, 128)
        for k, geo in enumerate(layers):
            img = deconv(img, wv[4 + 2 * k], wv[5 + 2 * k], *geo)
        ys.append(img.ravel())
    return [record("liptransfer_rnn", "small", H=H, P=P, Dx=Dx, T=T, w1=w1, b2=b2, w3=w3, x=x,
                   spec=np.array(spec, dtype=np.float64).ravel(), y=np.array(ys), h=h)]


def main():
    lines = (lstm_layer_norm_cases(np.random.default_rng(402)) + image_conv_cases(np.random.default_rng(403)) +
             conv_transpose_cases(np.random.default_rng(404)) +
             image_pad_cases(np.random.default_rng(405)) +
             image_pool_cases(np.random.default_rng(406)) +
             interpolate_cases(np.random.default_rng(407)) + norm_cases(np.random.default_rng(408)) +
             detection_cases(np.random.default_rng(409)) +
             audio_conv_cases(np.random.default_rng(426)) +
             complex_cases(np.random.default_rng(428)) + doa_cases(np.random.default_rng(431)) +
             ocr_cases() + las_cases() + las_cases(LasModelV3, "v3") + las_cases(LasModelV4, "v4") + las_v2_cases() +
             las_v2_cases(LasModelV5, "v5") + conformer_cases(np.random.default_rng(433)) +
             decoder_cases() + decoder_v2_cases() +
             conformer_v5_cases(np.random.default_rng(436)) +
             transformer_step_cases(np.random.default_rng(437)) +
             encoder_block_cases(np.random.default_rng(438)) +
             fft_cases(np.random.default_rng(439)) + fbank_cases(np.random.default_rng(440)) +
             sentence_embedding_cases(np.random.default_rng(441)) +
             attention_kernel_cases(np.random.default_rng(442)) +
             embed_bert_cases(np.random.default_rng(443)) +
             second_order_diff_cases(np.random.default_rng(444)) +
             encoder_block_v2_cases(np.random.default_rng(445)) +
             encoder_bert_cases(np.random.default_rng(446)) +
             transformer_greedy_cases() +
             greedy_stream_cases() +
             encoder_encoding_cases(np.random.default_rng(449)) +
             transformer_v1_cases(np.random.default_rng(450)) +
             rnnlm_cases(np.random.default_rng(452)) +
             fclassify_cases(np.random.default_rng(453)) +
             punc_cases(np.random.default_rng(454)) +
             front_end_cases(np.random.default_rng(455)) +
             tacotron_cases(np.random.default_rng(456)) +
             tacotron_stream_cases(np.random.default_rng(457)) +
             tacotron_v1_cases(np.random.default_rng(458)) +
             tacotron_v2_cases(np.random.default_rng(464)) +
             tacotron_v3_cases(np.random.default_rng(459)) +
             tacotron_v3_stream_cases(np.random.default_rng(461)) +
             tacotron_v4_stream_cases(np.random.default_rng(462)) +
             tacotron_v5_stream_cases(np.random.default_rng(463)) +
             wavernn_cases(np.random.default_rng(460)) +
             lpcnet_cases(np.random.default_rng(465)) +
             duration_score_cases(np.random.default_rng(466)) +
             melrnn_cases(np.random.default_rng(467)) +
             tp_ar_cases(np.random.default_rng(468)) +
             tp_ar_v2_cases(np.random.default_rng(469)) +
             tp_ar_infullres_cases(np.random.default_rng(470)) +
             tp_ar_fullcov_cases(np.random.default_rng(471)) +
             liptransfer_cases(np.random.default_rng(472)))
    with open(sys.argv[1], "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
