/*
 * Converts SVG path data to a path and a path back to SVG text. The parser walks the string once:
 * each command letter, or a bare number that repeats the last command, is read through the small
 * readers, which return the position after what they consumed or null on bad syntax. Relative
 * coordinates are made absolute before they reach the path, and the result is handed over once the
 * whole string has parsed. The writer replays the stored verbs, approximating conics with quads.
 */
#include "platform/gfx/geom/sk_parse_path.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/core/sk_parse.h"
#include "platform/gfx/geom/path_geometry.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Takes at most one comma, so in "1,,2" the second comma is left for the next reader, which
// rejects it.
const char* skipSeparators(const char* s) {
  while (isSpace(*s)) ++s;
  if (*s == ',') {
    ++s;
    while (isSpace(*s)) ++s;
  }
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One SVG number: sign, digits with an optional fraction, optional exponent. Locale-free.
const char* readNumber(const char* s, SkScalar* out) {
  s = skipSeparators(s);
  const char* start = s;
  if (*s == '+' || *s == '-') ++s;
  bool digits = false;
  while (isDigit(*s)) ++s, digits = true;
  if (*s == '.') {
    ++s;
    while (isDigit(*s)) ++s, digits = true;
  }
  // Digits on either side of the point are enough: ".5" and "5." pass, while "." and "-" fail.
  if (!digits) return nullptr;
  if (*s == 'e' || *s == 'E') {
    const char* e = s + 1;
    if (*e == '+' || *e == '-') ++e;
    // The e is consumed just when digits follow it; otherwise the number ends before it and the e
    // is left to the caller.
    if (isDigit(*e)) {
      while (isDigit(*e)) ++e;
      s = e;
    }
  }
  float v = 0;
  // from_chars does not accept a leading plus, so it is stepped over. The end was fixed by the
  // scan above, which is how "1.5.5" splits into 1.5 and .5.
  std::from_chars_result r = std::from_chars(*start == '+' ? start + 1 : start, s, v);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars calls a number that rounds to zero out of range and leaves v unset; it is the
    // zero of its sign, as every other reader of numbers takes it. One beyond float's largest
    // is malformed data, not an infinity, and SkParse refuses it too.
    if (SkParse::FindScalar(start, &v) != s) return nullptr;
  } else if (r.ec != std::errc() || r.ptr != s || !std::isfinite(v)) {
    return nullptr;
  }
  *out = v;
  return s;
}

const char* readFlag(const char* s, bool* out) {
  s = skipSeparators(s);
  if (*s != '0' && *s != '1') return nullptr;
  *out = *s == '1';
  // One character is the whole flag, so the compact "0110" reads as flags 0 and 1 followed by the
  // number 10.
  return s + 1;
}

const char* readNumbers(const char* s, SkScalar* out, int count) {
  // A null from readNumber ends the loop and is returned; the values read before it stay in out.
  for (int i = 0; i < count && s; ++i) s = readNumber(s, out + i);
  return s;
}

void appendNumber(SkString* out, SkScalar v) {
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, size_t(r.ptr - buf));
}

void appendPoints(SkString* out, char verb, const SkPoint* pts, int count) {
  char v[2] = {verb, 0};
  out->append(v);
  for (int i = 0; i < count; ++i) {
    if (i) out->append(" ");
    appendNumber(out, pts[i].fX);
    out->append(" ");
    appendNumber(out, pts[i].fY);
  }
}

}  // namespace

bool SkParsePath::FromSVGString(const char str[], SkPath* result) {
  if (!str || !result) return false;
  SkPath path;
  // c is the current point, first the start of the current contour, and lastc the latest curve
  // control point, which S and T reflect.
  SkPoint first{0, 0}, c{0, 0}, lastc{0, 0};
  char prev = '\0', op = '\0';
  const char* s = str;
  for (;;) {
    while (isSpace(*s)) ++s;
    if (*s == '\0') break;
    char ch = *s;
    if (std::strchr("MmLlHhVvCcSsQqTtAaZz", ch) && ch != '\0') {
      op = ch;
      ++s;
    } else if (isDigit(ch) || ch == '-' || ch == '+' || ch == '.' || ch == ',') {
      // Numbers repeat the previous command; after a move they continue as lines.
      if (op == '\0' || op == 'Z' || op == 'z') return false;
      // "M0 0 10 0" is therefore a move to (0, 0) and a line to (10, 0); a further pair gives
      // another line.
      if (op == 'M') op = 'L';
      if (op == 'm') op = 'l';
    } else {
      return false;
    }
    // Path data has to open with a move. A leading "m" acts as an absolute one because c starts at
    // (0, 0).
    if (path.isEmpty() && op != 'M' && op != 'm') return false;
    bool rel = op >= 'a' && op <= 'z';
    char up = rel ? char(op - 'a' + 'A') : op;
    SkPoint base = rel ? c : SkPoint{0, 0};
    SkScalar n[7];
    switch (up) {
      case 'M':
        if (!(s = readNumbers(s, n, 2))) return false;
        c = {n[0] + base.fX, n[1] + base.fY};
        path.moveTo(c);
        first = c;
        break;
      case 'L':
        if (!(s = readNumbers(s, n, 2))) return false;
        c = {n[0] + base.fX, n[1] + base.fY};
        path.lineTo(c);
        break;
      case 'H':
        if (!(s = readNumber(s, n))) return false;
        c.fX = n[0] + base.fX;
        path.lineTo(c);
        break;
      case 'V':
        if (!(s = readNumber(s, n))) return false;
        c.fY = n[0] + base.fY;
        path.lineTo(c);
        break;
      case 'C':
        if (!(s = readNumbers(s, n, 6))) return false;
        lastc = {n[2] + base.fX, n[3] + base.fY};
        path.cubicTo({n[0] + base.fX, n[1] + base.fY}, lastc, {n[4] + base.fX, n[5] + base.fY});
        c = path.points().back();
        break;
      case 'S': {
        if (!(s = readNumbers(s, n, 4))) return false;
        // The first control mirrors the previous one about the current point: c = (10, 10) and
        // lastc = (8, 6) give (12, 14). It must be computed before lastc is overwritten. After any
        // command but C or S it is c itself.
        SkPoint c1 =
            (prev == 'C' || prev == 'S') ? SkPoint{2 * c.fX - lastc.fX, 2 * c.fY - lastc.fY} : c;
        lastc = {n[0] + base.fX, n[1] + base.fY};
        path.cubicTo(c1, lastc, {n[2] + base.fX, n[3] + base.fY});
        c = path.points().back();
        break;
      }
      case 'Q':
        if (!(s = readNumbers(s, n, 4))) return false;
        lastc = {n[0] + base.fX, n[1] + base.fY};
        path.quadTo(lastc, {n[2] + base.fX, n[3] + base.fY});
        c = path.points().back();
        break;
      case 'T': {
        if (!(s = readNumbers(s, n, 2))) return false;
        // Without a Q or T before it the control is the current point, which makes a straight
        // segment. The control is kept in lastc, so a run of T commands goes on reflecting.
        lastc =
            (prev == 'Q' || prev == 'T') ? SkPoint{2 * c.fX - lastc.fX, 2 * c.fY - lastc.fY} : c;
        path.quadTo(lastc, {n[0] + base.fX, n[1] + base.fY});
        c = path.points().back();
        break;
      }
      case 'A': {
        bool large, sweep;
        if (!(s = readNumbers(s, n, 3)) || !(s = readFlag(s, &large)) ||
            !(s = readFlag(s, &sweep)) || !(s = readNumbers(s, n + 3, 2)))
          return false;
        SkPoint end{n[3] + base.fX, n[4] + base.fY};
        path.arcTo(n[0], n[1], n[2], large ? SkPath::kLarge_ArcSize : SkPath::kSmall_ArcSize,
                   sweep ? SkPathDirection::kCW : SkPathDirection::kCCW, end.fX, end.fY);
        c = end;
        break;
      }
      case 'Z':
        path.close();
        // A drawing command after Z continues from the contour's start, the same point at which
        // the path reopens after close().
        c = first;
        break;
      default:
        return false;
    }
    // Stored in upper case, so the S and T checks hold for relative commands too.
    prev = up;
  }
  // Finite numbers can still combine into overflowing geometry (huge arcs).
  if (!path.isFinite()) return false;
  *result = std::move(path);
  return true;
}

SkString SkParsePath::ToSVGString(const SkPath& path, PathEncoding) {
  SkString out;
  // For drawing verbs p[0] is the point already reached, so the cases below write from p + 1.
  SkPath::RawIter iter(path);
  SkPoint p[4];
  for (SkPath::Verb v; (v = iter.next(p)) != SkPath::kDone_Verb;) {
    switch (v) {
      case SkPath::kMove_Verb:
        appendPoints(&out, 'M', p, 1);
        break;
      case SkPath::kLine_Verb:
        appendPoints(&out, 'L', p + 1, 1);
        break;
      case SkPath::kQuad_Verb:
        appendPoints(&out, 'Q', p + 1, 2);
        break;
      case SkPath::kConic_Verb: {
        std::vector<SkPoint> q = gfx::conicToQuads(p, iter.conicWeight(), 0.25f);
        // q[0] is the start point and each following pair is a control and an end: five points
        // give two Q commands, from q[1] and q[3].
        for (size_t i = 1; i + 1 < q.size(); i += 2) appendPoints(&out, 'Q', &q[i], 2);
        break;
      }
      case SkPath::kCubic_Verb:
        appendPoints(&out, 'C', p + 1, 3);
        break;
      case SkPath::kClose_Verb:
        out.append("Z");
        break;
      default:
        break;
    }
  }
  return out;
}
