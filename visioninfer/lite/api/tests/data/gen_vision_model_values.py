#!/usr/bin/env python3
"""Expected outputs of the vision model chains in vision_models_test.cpp,
computed with NumPy from the operators' definitions, not from the engine:

- conv2d with "SAME" padding (the odd unit of padding after, dilations reset
  to 1), stride 2, a bias and relu6 clipping at 6; batch_norm with the given
  statistics; pool2d average, exclusive, ceil mode;
- fc split at dimension 2 plus bias, then softmax over the last axis;
- elementwise_add with Y placed at axis 1, transpose to [0, 1, 3, 2], then
  pad2d "reflect" by [1, 1, 1, 0] (top, bottom, left, right);
- bilinear_interp_v2 resized by an OutSize of [3, 5], half-pixel
  (align_corners false, align_mode 0) and with align_corners set;
- hard_swish (threshold 4, scale 5, offset 2) and swish (beta 1.5);
- lrn across 3 of 5 channels, alpha 0.1, beta 0.75, k 2;
- sequence_pool "AVERAGE" and "MAX" over the sequences [0, 2) and [2, 5);
- clip with a Min tensor of -0.5 standing for "min" and "max" 1;
- layer_norm of a [2, 2, 3] input from axis 2, epsilon 1e-5, scaled and
  shifted per column, with each row's mean and population variance;
- lookup_table_v2 with padding_idx 3 (rows of zeros for id 3);
- slice of a [3, 4, 5] ramp with starts [-2, -3], ends [-1, 5] on axes
  [0, 2], axis 0 decreased.

Run it with Debian's python3-numpy; it prints the tables the test holds."""

import numpy as np


def same_conv():
    x = np.array([((i * 7) % 11) - 5 for i in range(25)], dtype=np.float64).reshape(1, 1, 5, 5)
    w = np.array([[[[1, 0.5], [-1, 2]]], [[[0.25, -0.5], [1, 1]]]], dtype=np.float64)
    b = np.array([0.5, -1.0])
    stride, k, size = 2, 2, 5
    out = (size + stride - 1) // stride
    total = max((out - 1) * stride + k - size, 0)
    before, after = total // 2, total - total // 2
    padded = np.pad(x, ((0, 0), (0, 0), (before, after), (before, after)))
    y = np.zeros((1, 2, out, out))
    for m in range(2):
        for i in range(out):
            for j in range(out):
                window = padded[0, 0, i * stride:i * stride + k, j * stride:j * stride + k]
                y[0, m, i, j] = (window * w[m, 0]).sum() + b[m]
    y = np.clip(y, 0, 6)
    scale, bias = np.array([2, 0.5]), np.array([0.1, -0.2])
    mean, var = np.array([1, 0.5]), np.array([4, 0.25])
    eps = 1e-5
    bn = (y - mean[None, :, None, None]) / np.sqrt(var[None, :, None, None] + eps)
    bn = bn * scale[None, :, None, None] + bias[None, :, None, None]
    # ksize 2, stride 2, no padding, ceil mode: (3 - 2 + 1) / 2 + 1 = 2 outputs.
    pooled = np.zeros((1, 2, 2, 2))
    for c in range(2):
        for i in range(2):
            for j in range(2):
                pooled[0, c, i, j] = bn[0, c, i * 2:min(i * 2 + 2, 3), j * 2:min(j * 2 + 2, 3)].mean()
    return y, pooled


def fc_softmax():
    x = np.arange(12, dtype=np.float64).reshape(2, 2, 3) * 0.25 - 1
    w = np.array([[0.5, -1, 0, 1], [1, 0.5, -0.5, 0], [-1, 0, 2, 0.25]])
    b = np.array([0.1, 0.2, -0.3, 0])
    fc = x.reshape(4, 3) @ w + b
    e = np.exp(fc - fc.max(axis=1, keepdims=True))
    return (e / e.sum(axis=1, keepdims=True)).reshape(2, 2, 4)


def add_transpose_pad():
    x = np.arange(12, dtype=np.float64).reshape(1, 2, 2, 3)
    y = np.array([10.0, -10.0])
    s = x + y[None, :, None, None]
    t = s.transpose(0, 1, 3, 2)
    return np.pad(t, ((0, 0), (0, 0), (1, 1), (1, 0)), mode="reflect")


def bilinear(align_corners):
    x = np.array([[1, 2, 4], [8, 16, 32]], dtype=np.float64)
    in_h, in_w, out_h, out_w = 2, 3, 3, 5

    def coords(n_in, n_out):
        ratio = 0.0
        if n_out > 1:
            ratio = (n_in - 1) / (n_out - 1) if align_corners else n_in / n_out
        result = []
        for k in range(n_out):
            s = k * ratio if align_corners else (k + 0.5) * ratio - 0.5
            s = max(s, 0.0)
            i0 = int(s)
            result.append((i0, min(i0 + 1, n_in - 1), s - i0))
        return result

    out = np.zeros((out_h, out_w))
    for r, (y0, y1, dy) in enumerate(coords(in_h, out_h)):
        for c, (x0, x1, dx) in enumerate(coords(in_w, out_w)):
            out[r, c] = ((1 - dy) * (1 - dx) * x[y0, x0] + dy * (1 - dx) * x[y1, x0] +
                         (1 - dy) * dx * x[y0, x1] + dy * dx * x[y1, x1])
    return out


def activations():
    x = np.arange(12, dtype=np.float64) * 0.5 - 3
    hard_swish = x * np.minimum(np.maximum(x + 2, 0), 4) / 5
    swish = x / (1 + np.exp(-1.5 * x))
    return hard_swish, swish


def lrn():
    x = np.array([(i % 7) - 3 for i in range(10)], dtype=np.float64).reshape(1, 5, 1, 2)
    out = np.zeros_like(x)
    for c in range(5):
        window = x[:, max(0, c - 1):min(5, c + 2)]
        out[:, c] = x[:, c] / (2 + 0.1 * (window ** 2).sum(axis=1)) ** 0.75
    return out


def sequence_pool():
    x = np.array([[1, -2], [3, 4], [0.5, 8], [-1, 2], [6, -3]], dtype=np.float64)
    sequences = [x[0:2], x[2:5]]
    return [s.mean(axis=0) for s in sequences], [s.max(axis=0) for s in sequences]


def clip():
    x = np.array([-2, -0.25, 0, 0.75, 1.5, -0.5], dtype=np.float64)
    return np.clip(x, -0.5, 1)


def layer_norm():
    x = np.array([0.5, -1, 2, 3, 3.5, -2, 1, 0, -4, 6, 2.5, -0.5], dtype=np.float64).reshape(4, 3)
    scale, bias = np.array([1, 0.5, 2]), np.array([0, 1, -1])
    mean = x.mean(axis=1)
    var = x.var(axis=1)
    y = (x - mean[:, None]) / np.sqrt(var[:, None] + 1e-5) * scale + bias
    return y, mean, var


def lookup_padding():
    w = np.arange(1, 9, dtype=np.float64).reshape(4, 2)
    ids = [0, 3, 2, 3, 1]
    return np.array([np.zeros(2) if i == 3 else w[i] for i in ids])


def slice_negative():
    x = np.arange(60, dtype=np.float64).reshape(3, 4, 5)
    return x[-2:-1, :, -3:5][0]


def table(name, values):
    flat = ", ".join("%.9g" % v for v in np.asarray(values).ravel())
    print("const std::vector<double> %s = {%s};" % (name, flat))


conv, pooled = same_conv()
table("kSameConvRelu6", conv)
table("kSameConvBatchNormPool", pooled)
table("kFcSoftmax", fc_softmax())
table("kAddTransposeReflect", add_transpose_pad())
table("kBilinearHalfPixel", bilinear(False))
table("kBilinearAlignCorners", bilinear(True))
hard_swish, swish = activations()
table("kHardSwish", hard_swish)
table("kSwish", swish)
table("kLrn", lrn())
average, maximum = sequence_pool()
table("kSequenceAverage", average)
table("kSequenceMax", maximum)
table("kClipByMinTensor", clip())
norm, norm_mean, norm_var = layer_norm()
table("kLayerNorm", norm)
table("kLayerNormMean", norm_mean)
table("kLayerNormVariance", norm_var)
table("kLookupPadding", lookup_padding())
table("kSliceNegative", slice_negative())
