#!/usr/bin/env python3
"""Draws the work-status window's pictures: the controls' icons and the
status emoji as SVG, and the few pictures the window names as PNG, rendered
here by a small supersampling rasteriser (no imaging library needed).

    app/workstatus/tools/generate_pictures.py [ASSET_ROOT]

ASSET_ROOT defaults to app/assets next to this script's checkout.
"""
import math
import os
import struct
import sys
import zlib

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
WS = os.path.join(ROOT, "images", "work_status")
EMOJI = os.path.join(WS, "emoji")
STATUS = os.path.join(ROOT, "images", "status")

BLUE = "#3377FF"
BLUE_HOVER = "#5C93FF"
BLUE_DARK = "#1F5CD6"
GREY = "#8F959E"
LIGHT = "#C9CDD4"
DARK = "#1F2329"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def svg(size, body, view=None):
    view = view or size
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
            '%s</svg>\n' % (size, size, view, view, body))


# --- control icons -----------------------------------------------------------

def controls():
    for name, color in (("button_back_normal", GREY), ("button_back_hover", BLUE)):
        write(os.path.join(WS, name + ".svg"), svg(16, (
            '<path d="M10 3.5 5.5 8l4.5 4.5" fill="none" stroke="%s" stroke-width="1.6" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % color)))
    for name, color in (("more_setting_icon_n", GREY), ("more_setting_icon_h", BLUE)):
        teeth = "".join(
            '<rect x="9" y="1.6" width="2" height="3.2" rx="0.6" fill="%s" transform="rotate(%d 10 10)"/>'
            % (color, a) for a in range(0, 360, 45))
        write(os.path.join(WS, name + ".svg"), svg(20, teeth + (
            '<circle cx="10" cy="10" r="5.4" fill="none" stroke="%s" stroke-width="1.8"/>'
            '<circle cx="10" cy="10" r="1.9" fill="%s"/>' % (color, color))))
    check = '<path d="M4 7.2 6.2 9.4 10.2 5" fill="none" stroke="#FFFFFF" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>'
    for name, fill in (("notify_select_normal", BLUE), ("notify_select_hover", BLUE_HOVER)):
        write(os.path.join(WS, name + ".svg"),
              svg(14, '<rect x="0.5" y="0.5" width="13" height="13" rx="3" fill="%s"/>%s' % (fill, check)))
    for name, stroke in (("notify_unselect_normal", LIGHT), ("notify_unselect_hover", BLUE)):
        write(os.path.join(WS, name + ".svg"), svg(14, (
            '<rect x="0.75" y="0.75" width="12.5" height="12.5" rx="3" fill="#FFFFFF" '
            'stroke="%s" stroke-width="1"/>' % stroke)))
    write(os.path.join(WS, "time_tip.svg"), svg(16, (
        '<circle cx="8" cy="8" r="6.5" fill="none" stroke="%s" stroke-width="1.2"/>'
        '<path d="M8 4.6V8.4l2.4 1.6" fill="none" stroke="%s" stroke-width="1.2" stroke-linecap="round"/>'
        % (GREY, GREY))))
    for name, color in (("arrow_down", GREY), ("arrow_down_blue", BLUE)):
        write(os.path.join(WS, name + ".svg"), svg(12, (
            '<path d="M3 4.5 6 7.5 9 4.5" fill="none" stroke="%s" stroke-width="1.4" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % color)))
    write(os.path.join(WS, "work_status_close.svg"), svg(20, (
        '<path d="M6.5 6.5l7 7M13.5 6.5l-7 7" stroke="#FFFFFF" stroke-width="1.6" stroke-linecap="round"/>')))
    pencil = ('<path d="M5 15l.8-3.2 7.4-7.4a1.5 1.5 0 0 1 2.1 0l.3.3a1.5 1.5 0 0 1 0 2.1l-7.4 7.4Z" '
              'fill="none" stroke="%s" stroke-width="1.4" stroke-linejoin="round"/>'
              '<path d="M11.8 5.8l2.4 2.4" stroke="%s" stroke-width="1.4"/>')
    write(os.path.join(WS, "work_status_edit_select.svg"), svg(20, pencil % ("#FFFFFF", "#FFFFFF")))
    write(os.path.join(WS, "work_status_edit_normal.svg"), svg(20, pencil % (GREY, GREY)))
    bell = ('<path d="M3.5 10.5h7l-1-1.5V6.2a2.5 2.5 0 0 0-5 0V9Z" fill="none" stroke="%s" '
            'stroke-width="1.1" stroke-linejoin="round"/><path d="M6 12h2" stroke="%s" '
            'stroke-width="1.1" stroke-linecap="round"/><path d="M2.5 2.5l9 9" stroke="%s" '
            'stroke-width="1.1" stroke-linecap="round"/>')
    write(os.path.join(WS, "work_mute_selected.svg"), svg(14, bell % (("#FFFFFF",) * 3)))
    write(os.path.join(WS, "work_mute_normal.svg"), svg(14, bell % ((GREY,) * 3)))
    for name, color in (("add_status_icon", GREY), ("add_status_icon_hover", BLUE),
                        ("add_status_icon_high", BLUE_DARK), ("add_status_icon_dis", LIGHT)):
        write(os.path.join(WS, name + ".svg"), svg(16, (
            '<circle cx="8" cy="8" r="6.6" fill="none" stroke="%s" stroke-width="1.3"/>'
            '<path d="M8 5v6M5 8h6" stroke="%s" stroke-width="1.3" stroke-linecap="round"/>'
            % (color, color))))
    write(os.path.join(STATUS, "status_online.svg"),
          svg(8, '<circle cx="4" cy="4" r="3.5" fill="#34C759"/>'))
    write(os.path.join(STATUS, "status_offline.svg"),
          svg(8, '<circle cx="4" cy="4" r="3" fill="none" stroke="#8F959E" stroke-width="1"/>'))


# --- status emoji ------------------------------------------------------------

def face(color, eyes, mouth, extra=""):
    return svg(24, ('<circle cx="12" cy="12" r="10.5" fill="%s"/>%s%s%s' % (color, eyes, mouth, extra)))


DOT_EYES = '<circle cx="8.5" cy="10" r="1.3" fill="#5A3E1B"/><circle cx="15.5" cy="10" r="1.3" fill="#5A3E1B"/>'
SMILE = '<path d="M7.5 14.2q4.5 4 9 0" fill="none" stroke="#5A3E1B" stroke-width="1.4" stroke-linecap="round"/>'
YELLOW = "#FFC83D"

EMOJI_SHAPES = {
    "ws01": ("工作中", svg(24, '<rect x="3" y="7.5" width="18" height="12.5" rx="2.5" fill="#6B7FD7"/>'
                             '<path d="M9 7.5V5.8a1.3 1.3 0 0 1 1.3-1.3h3.4A1.3 1.3 0 0 1 15 5.8v1.7" fill="none" stroke="#4A5BB5" stroke-width="1.6"/>'
                             '<rect x="3" y="11.5" width="18" height="2" fill="#4A5BB5"/><rect x="10.5" y="11" width="3" height="3" rx="0.6" fill="#FFD66B"/>')),
    "ws02": ("忙碌", svg(24, '<circle cx="12" cy="12" r="10.5" fill="#F54A45"/><rect x="6" y="10.6" width="12" height="2.8" rx="1.2" fill="#FFFFFF"/>')),
    "ws03": ("会议中", svg(24, '<rect x="3" y="4.5" width="18" height="16" rx="2.5" fill="#FFFFFF" stroke="#3377FF" stroke-width="1.6"/>'
                              '<rect x="3" y="4.5" width="18" height="5" rx="2.5" fill="#3377FF"/><path d="M8 3v3.5M16 3v3.5" stroke="#1F5CD6" stroke-width="1.6" stroke-linecap="round"/>'
                              '<circle cx="9" cy="14.5" r="1.6" fill="#3377FF"/><circle cx="15" cy="14.5" r="1.6" fill="#3377FF"/>')),
    "ws04": ("休假中", svg(24, '<path d="M3 20.5h18" stroke="#F2B25C" stroke-width="2.4" stroke-linecap="round"/>'
                              '<path d="M12 20V9" stroke="#9C6B3C" stroke-width="1.8"/><path d="M12 9C9 5.5 5.5 6 3.5 8.5 6.5 7.8 9 8.2 12 9ZM12 9c3-3.5 6.5-3 8.5-.5-3-.7-5.5-.3-8.5.5ZM12 9c-1-3.5.5-5.8 3-6.5-1.8 1.6-2.4 3.6-3 6.5Z" fill="#2DB36A"/>')),
    "ws05": ("出差", svg(24, '<path d="M21 5.2c.6-.6.6-1.6 0-2.2s-1.6-.6-2.2 0l-4.2 4.2L4.6 4.4 3 6l8 4.4-3.6 3.6-3.2-.6L3 14.6l4 1.6 1.6 4 1.2-1.2-.6-3.2 3.6-3.6 4.4 8 1.6-1.6-2.8-10Z" fill="#3AA0F2"/>')),
    "ws06": ("远程办公", svg(24, '<path d="M3.5 11.5 12 4l8.5 7.5" fill="none" stroke="#E8743B" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>'
                                '<path d="M5.5 10v10h13V10" fill="#FFE2C7"/><rect x="10" y="14" width="4" height="6" rx="0.8" fill="#E8743B"/>')),
    "ws07": ("专注", svg(24, '<circle cx="12" cy="12" r="10" fill="#FFFFFF" stroke="#F54A45" stroke-width="1.8"/><circle cx="12" cy="12" r="6.2" fill="#F54A45"/>'
                            '<circle cx="12" cy="12" r="3.2" fill="#FFFFFF"/><circle cx="12" cy="12" r="1.4" fill="#F54A45"/>')),
    "ws08": ("午休", svg(24, '<path d="M17.5 15.5A8 8 0 0 1 8.5 4a8.2 8.2 0 1 0 9 11.5Z" fill="#8E7CF0"/>'
                            '<path d="M15 4.5h3.5L15 8.5h3.5" fill="none" stroke="#5E4FC4" stroke-width="1.3" stroke-linecap="round" stroke-linejoin="round"/>')),
    "ws09": ("生病", face("#BDE6A1", DOT_EYES, '<path d="M8.5 16h7" stroke="#4D7A35" stroke-width="1.4" stroke-linecap="round"/>',
                         '<rect x="6" y="13" width="12" height="6" rx="2" fill="#FFFFFF" stroke="#A9C6E8"/>')),
    "ws10": ("通勤中", svg(24, '<rect x="4" y="3.5" width="16" height="15" rx="3" fill="#2DB36A"/><rect x="6" y="6" width="12" height="6" rx="1" fill="#D9F5E6"/>'
                              '<circle cx="8" cy="15.2" r="1.2" fill="#FFFFFF"/><circle cx="16" cy="15.2" r="1.2" fill="#FFFFFF"/><path d="M7 18.5v2M17 18.5v2" stroke="#1F7A48" stroke-width="2" stroke-linecap="round"/>')),
    "ws11": ("微笑", face(YELLOW, DOT_EYES, SMILE)),
    "ws12": ("大笑", face(YELLOW, DOT_EYES, '<path d="M6.8 13h10.4a5.2 5.2 0 0 1-10.4 0Z" fill="#5A3E1B"/>')),
    "ws13": ("眨眼", face(YELLOW, '<circle cx="8.5" cy="10" r="1.3" fill="#5A3E1B"/><path d="M14 10h3" stroke="#5A3E1B" stroke-width="1.4" stroke-linecap="round"/>', SMILE)),
    "ws14": ("思考", face(YELLOW, DOT_EYES, '<path d="M9 15.5h5" stroke="#5A3E1B" stroke-width="1.4" stroke-linecap="round"/>',
                         '<circle cx="18.5" cy="17.5" r="2.6" fill="#F2A93B"/>')),
    "ws15": ("酷", face(YELLOW, '<path d="M5 8.8h14v1.6a2.6 2.6 0 0 1-2.6 2.6h-1.3a2.6 2.6 0 0 1-2.1-1.1 2.6 2.6 0 0 1-2.1 1.1H9.6A2.6 2.6 0 0 1 7 10.4Z" fill="#1F2329"/>', SMILE)),
    "ws16": ("惊讶", face(YELLOW, DOT_EYES, '<ellipse cx="12" cy="15.5" rx="2" ry="2.6" fill="#5A3E1B"/>')),
    "ws17": ("困", face(YELLOW, '<path d="M7 10.2h3M14 10.2h3" stroke="#5A3E1B" stroke-width="1.4" stroke-linecap="round"/>',
                       '<path d="M9.5 15.5h5" stroke="#5A3E1B" stroke-width="1.4" stroke-linecap="round"/>', '<text x="16" y="7" font-size="5" font-family="sans-serif" fill="#3377FF">z</text>')),
    "ws18": ("开心", face("#FFB3C7", DOT_EYES, SMILE, '<circle cx="6.5" cy="13" r="1.5" fill="#FF7FA3"/><circle cx="17.5" cy="13" r="1.5" fill="#FF7FA3"/>')),
    "ws19": ("哭", face(YELLOW, DOT_EYES, '<path d="M8 16.5q4-3.2 8 0" fill="none" stroke="#5A3E1B" stroke-width="1.4" stroke-linecap="round"/>',
                       '<path d="M7.5 12c-1 1.6-1.3 2.6-.4 3.2.9.5 1.7-.5 1.1-2.1Z" fill="#5AB4F5"/>')),
    "ws20": ("生气", face("#FF8A5B", '<path d="M6.8 8.2l3 1.5M17.2 8.2l-3 1.5" stroke="#5A1E0B" stroke-width="1.4" stroke-linecap="round"/>' + DOT_EYES,
                         '<path d="M8 16.8q4-3 8 0" fill="none" stroke="#5A1E0B" stroke-width="1.4" stroke-linecap="round"/>')),
    "ws21": ("爱心", svg(24, '<path d="M12 20.5S3 15 3 8.8A4.8 4.8 0 0 1 12 6.4a4.8 4.8 0 0 1 9 2.4C21 15 12 20.5 12 20.5Z" fill="#F54A45"/>')),
    "ws22": ("点赞", svg(24, '<path d="M7 10.5h-3v9.5h3Z" fill="#F2B25C"/><path d="M8.5 20h8.2a2 2 0 0 0 2-1.6l1.2-6a2 2 0 0 0-2-2.4h-4.4l.7-3.6a1.8 1.8 0 0 0-3.4-1l-2.3 5.1Z" fill="#FFC83D"/>')),
    "ws23": ("鼓掌", svg(24, '<path d="M6 14.5 11 4.8a1.4 1.4 0 0 1 2.5 1.2L10.4 12l5.2-6.4a1.4 1.4 0 0 1 2.2 1.8l-4.4 6 3.8-3.6a1.4 1.4 0 0 1 2 2l-5.5 6a5.5 5.5 0 0 1-7.7-3.3Z" fill="#FFC83D"/>'
                            '<path d="M4 6l1.5 1.5M3 10h2M7 3l.8 2" stroke="#F2A93B" stroke-width="1.2" stroke-linecap="round"/>')),
    "ws24": ("加油", svg(24, '<rect x="6" y="7.5" width="12" height="10" rx="3.5" fill="#FFC83D"/><path d="M9 7.5v4M12 7.5v4M15 7.5v4" stroke="#E0A42B" stroke-width="1.2"/>'
                            '<rect x="8.5" y="17" width="7" height="4" rx="1" fill="#3377FF"/>')),
    "ws25": ("星星", svg(24, '<path d="M12 2.8l2.8 5.8 6.3.9-4.6 4.4 1.1 6.3L12 17.2 6.4 20.2l1.1-6.3L2.9 9.5l6.3-.9Z" fill="#FFC83D"/>')),
    "ws26": ("太阳", svg(24, '<circle cx="12" cy="12" r="4.8" fill="#FFB020"/>' + "".join(
        '<path d="M12 2.5v2.6" stroke="#FFB020" stroke-width="1.8" stroke-linecap="round" transform="rotate(%d 12 12)"/>' % a
        for a in range(0, 360, 45)))),
    "ws27": ("下雨", svg(24, '<path d="M7 14.5h10.2a3.8 3.8 0 0 0 .3-7.6 5.4 5.4 0 0 0-10.3 1A3.3 3.3 0 0 0 7 14.5Z" fill="#A9C6E8"/>'
                            '<path d="M8 17.5l-1 2.5M12 17.5l-1 2.5M16 17.5l-1 2.5" stroke="#3AA0F2" stroke-width="1.6" stroke-linecap="round"/>')),
    "ws28": ("咖啡", svg(24, '<path d="M4.5 9h12v6.5a4.5 4.5 0 0 1-4.5 4.5H9a4.5 4.5 0 0 1-4.5-4.5Z" fill="#9C6B3C"/>'
                            '<path d="M16.5 11h1.5a2.2 2.2 0 0 1 0 4.4h-1.6" fill="none" stroke="#9C6B3C" stroke-width="1.6"/>'
                            '<path d="M8 3.5q1 1.2 0 2.4M11.5 3.5q1 1.2 0 2.4" fill="none" stroke="#C9CDD4" stroke-width="1.2" stroke-linecap="round"/>')),
    "ws29": ("书本", svg(24, '<path d="M3 5.5q4.5-1.5 9 1v13q-4.5-2.5-9-1Z" fill="#6B7FD7"/><path d="M21 5.5q-4.5-1.5-9 1v13q4.5-2.5 9-1Z" fill="#8E9CE6"/>')),
    "ws30": ("音乐", svg(24, '<path d="M9.5 17.5V5.5l10-2v11.5" fill="none" stroke="#8E7CF0" stroke-width="1.8" stroke-linejoin="round"/>'
                            '<ellipse cx="7.2" cy="17.8" rx="2.8" ry="2.2" fill="#8E7CF0"/><ellipse cx="17.2" cy="15.3" rx="2.8" ry="2.2" fill="#8E7CF0"/>')),
    "ws31": ("旧图标", face("#C9CDD4", DOT_EYES, SMILE)),
}


def emoji():
    for key, (_, picture) in EMOJI_SHAPES.items():
        write(os.path.join(EMOJI, key + ".svg"), picture)


# --- PNG pictures ------------------------------------------------------------

class Canvas:
    """RGBA pixels, shapes drawn with 4x4 supersampling."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def blend(self, x, y, rgba, cover):
        if cover <= 0:
            return
        r, g, b, a = rgba
        a = a * cover / 255.0
        dr, dg, db, da = self.px[y][x]
        da /= 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        mix = lambda s, d: (s * a + d * da * (1 - a)) / oa
        self.px[y][x] = (round(mix(r, dr)), round(mix(g, dg)), round(mix(b, db)), round(oa * 255))

    def fill(self, inside, rgba, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
                self.blend(x, y, rgba(x, y) if callable(rgba) else rgba, hits / 16.0)

    def circle(self, cx, cy, r, rgba):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, rgba, (cx - r, cy - r, cx + r + 1, cy + r + 1))

    def ring(self, cx, cy, r, width, rgba):
        self.fill(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2, rgba,
                  (cx - r - width, cy - r - width, cx + r + width + 1, cy + r + width + 1))

    def segment(self, ax, ay, bx, by, width, rgba):
        def inside(x, y):
            dx, dy = bx - ax, by - ay
            t = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            return math.hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2
        self.fill(inside, rgba, (min(ax, bx) - width, min(ay, by) - width, max(ax, bx) + width + 1, max(ay, by) + width + 1))

    def save(self, path):
        raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)
        chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


def rgba(hex_colour, alpha=255):
    h = hex_colour.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), alpha)


def pngs():
    # The default emoji: a briefcase on a blue disc, 48 pixels for sharp 24-point use.
    c = Canvas(48, 48)
    c.circle(24, 24, 22, rgba("#6B7FD7"))
    c.fill(lambda x, y: 10 <= x <= 38 and 17 <= y <= 37, rgba("#FFFFFF"))
    c.fill(lambda x, y: 10 <= x <= 38 and 24 <= y <= 27, rgba("#4A5BB5"))
    c.segment(19, 17, 19, 12, 2.5, rgba("#FFFFFF"))
    c.segment(29, 17, 29, 12, 2.5, rgba("#FFFFFF"))
    c.segment(19, 12, 29, 12, 2.5, rgba("#FFFFFF"))
    c.save(os.path.join(WS, "work_status_default.png"))

    # The card's background: a soft blue glow in the upper left, fading out.
    w, h = 310, 120
    c = Canvas(w, h)
    def glow(x, y):
        d = math.hypot((x - 40) / 260.0, (y - 0) / 110.0)
        return (0x33, 0x77, 0xFF, max(0, int(46 * (1 - d) ** 2)))
    c.fill(lambda x, y: True, glow)
    def glow2(x, y):
        d = math.hypot((x - 250) / 120.0, (y + 10) / 70.0)
        return (0x8E, 0x7C, 0xF0, max(0, int(30 * (1 - d) ** 2)))
    c.fill(lambda x, y: True, glow2)
    c.save(os.path.join(WS, "background_icon.png"))

    # The icon's edit badge: a pencil on a small disc, centred in 40 by 40.
    for name, disc, pen in (("status_icon_edit_normal", "#FFFFFF", GREY),
                            ("status_icon_edit_hover", "#FFFFFF", BLUE),
                            ("status_icon_edit_disable", "#F2F3F5", LIGHT)):
        c = Canvas(40, 40)
        c.circle(20, 20, 10.5, rgba("#000000", 26))
        c.circle(20, 20, 9.5, rgba(disc))
        c.segment(16.2, 23.8, 23.2, 16.8, 2.6, rgba(pen))
        c.segment(15.4, 24.6, 16.2, 23.8, 1.6, rgba(pen))
        c.save(os.path.join(WS, name + ".png"))


if __name__ == "__main__":
    controls()
    emoji()
    pngs()
