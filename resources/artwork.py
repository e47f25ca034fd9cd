#!/usr/bin/env python3
"""Writes the program's pictures as SVG files into resources/svg/ (one palette, one icon style).

The SVG files are the sources the program is built from; run this after changing a colour or a shape:
    /usr/bin/python3 resources/artwork.py
Strips keep the frame geometry the buttons cut them by (three frames side by side at fixed x offsets).
"""
import os
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'svg')
os.makedirs(OUT, exist_ok=True)

NAVY0, NAVY1, NAVY2 = '#0A1530', '#10284F', '#163F78'
CYAN, BLUE, ICE = '#22C3E6', '#2F7CF6', '#8BE6FF'

def write(name, w, h, body, comment):
    svg = (f'<?xml version="1.0" encoding="UTF-8"?>\n'
           f'<!-- {comment} -->\n'
           f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')
    open(os.path.join(OUT, name + '.svg'), 'w').write(svg)

def line_icon(d, color='#FFFFFF', width=2.0, extra=''):
    return (f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{width}" '
            f'stroke-linecap="round" stroke-linejoin="round" {extra}/>')

# ---------------------------------------------------------------- large navigation buttons
# Icons are drawn in a 20 x 20 box; the orb's centre is (18, 19.5).
ICONS = {
    'connect': line_icon('M10 1.5a8.5 8.5 0 1 0 0 17a8.5 8.5 0 1 0 0-17z M1.5 10h17 M10 1.5c-2.8 2.4-4 5.2-4 8.5s1.2 6.1 4 8.5 M10 1.5c2.8 2.4 4 5.2 4 8.5s-1.2 6.1-4 8.5'),
    'message': line_icon('M3 3.5h14a1.5 1.5 0 0 1 1.5 1.5v8a1.5 1.5 0 0 1-1.5 1.5h-8l-4 3.5v-3.5h-2a1.5 1.5 0 0 1-1.5-1.5v-8a1.5 1.5 0 0 1 1.5-1.5z M5.5 7.5h9 M5.5 10.5h6'),
    'phone': line_icon('M4.5 1.5h10a1.5 1.5 0 0 1 1.5 1.5v14a1.5 1.5 0 0 1-1.5 1.5h-10z M4.5 1.5v17 M2.5 5h3 M2.5 10h3 M2.5 15h3 M10.5 8.2a2 2 0 1 0 0.01 0z M7.5 14c0.6-1.8 1.7-2.6 3-2.6s2.4 0.8 3 2.6'),
    'setting': line_icon('M3 5h14 M3 10h14 M3 15h14') + ''.join(
        f'<circle cx="{x}" cy="{y}" r="2.3" fill="{NAVY1}" stroke="#FFFFFF" stroke-width="2"/>'
        for x, y in ((13, 5), (7, 10), (11.5, 15))),
    'help': line_icon('M2 18h16 M4.5 18v-6 M8.5 18v-11 M12.5 18v-8 M16.5 18v-14'),
    'exit': line_icon('M10 2v7 M5.3 4.6a7.5 7.5 0 1 0 9.4 0'),
}

def orb(state, icon):
    defs = f'''<defs>
  <linearGradient id="orb{state}" x1="0" y1="0" x2="0" y2="1">{{stops}}</linearGradient>
  <linearGradient id="pill{state}" x1="0" y1="0" x2="1" y2="0">{{pill}}</linearGradient>
</defs>'''
    return defs

def big_strip(name, icon_key, offsets, comment):
    w = offsets[2] + 85
    gradients = {
        'n': ('<stop offset="0" stop-color="#2A64B8"/><stop offset="1" stop-color="#163E7C"/>', None),
        'h': ('<stop offset="0" stop-color="#47D6F5"/><stop offset="1" stop-color="#1D8FDB"/>',
              f'<stop offset="0" stop-color="{CYAN}" stop-opacity="0.6"/><stop offset="0.55" stop-color="{CYAN}" stop-opacity="0.3"/><stop offset="1" stop-color="{CYAN}" stop-opacity="0"/>'),
        'p': ('<stop offset="0" stop-color="#0B4C8F"/><stop offset="1" stop-color="#0A3466"/>',
              f'<stop offset="0" stop-color="#061634" stop-opacity="0.75"/><stop offset="0.6" stop-color="#061634" stop-opacity="0.35"/><stop offset="1" stop-color="#061634" stop-opacity="0"/>'),
    }
    body = ['<defs>']
    for s, (orb_stops, pill_stops) in gradients.items():
        body.append(f'  <linearGradient id="orb_{s}" x1="0" y1="0" x2="0" y2="1">{orb_stops}</linearGradient>')
        if pill_stops:
            body.append(f'  <linearGradient id="pill_{s}" x1="0" y1="0" x2="1" y2="0">{pill_stops}</linearGradient>')
    body.append(f'  <g id="icon">{ICONS[icon_key]}</g>')
    body.append('</defs>')
    for s, x in zip('nhp', offsets):
        dy = 1 if s == 'p' else 0
        g = [f'<g transform="translate({x},0)">']
        if s != 'n':
            g.append(f'  <rect x="1" y="1" width="83" height="37" rx="18.5" fill="url(#pill_{s})"/>')
        ring = {'n': 'stroke="#FFFFFF" stroke-opacity="0.45"', 'h': 'stroke="#FFFFFF" stroke-opacity="0.95"',
                'p': f'stroke="{CYAN}" stroke-opacity="0.9"'}[s]
        if s == 'h':
            g.append(f'  <circle cx="18" cy="19.5" r="17.8" fill="{CYAN}" fill-opacity="0.25"/>')
        g.append(f'  <circle cx="18" cy="{19.5 + dy}" r="15.5" fill="url(#orb_{s})" {ring} stroke-width="1.5"/>')
        g.append(f'  <ellipse cx="18" cy="{11.5 + dy}" rx="9.5" ry="4.6" fill="#FFFFFF" fill-opacity="{0.0 if s == "p" else 0.12}"/>')
        g.append(f'  <use xlink:href="#icon" transform="translate(8.5,{10 + dy}) scale(0.95)"/>')
        g.append('</g>')
        body += g
    write(name, w, 39, '\n'.join(body), comment)

big_strip('connectBtnImg', 'connect', (0, 139, 275), 'Connect button: normal, hover, pressed frames of 85 x 39 at x = 0, 139, 275.')
big_strip('messageBtnImg', 'message', (0, 123, 246), 'Messages button: frames of 85 x 39 at x = 0, 123, 246.')
big_strip('phoneBtnImg', 'phone', (0, 123, 246), 'Phone book button: frames of 85 x 39 at x = 0, 123, 246.')
big_strip('settingBtnImg', 'setting', (0, 123, 246), 'Settings button: frames of 85 x 39 at x = 0, 123, 246.')
big_strip('helpBtnImg', 'help', (0, 123, 246), 'Statistics button: frames of 85 x 39 at x = 0, 123, 246.')
big_strip('exitBtnImg', 'exit', (0, 123, 246), 'Exit button: frames of 85 x 39 at x = 0, 123, 246.')

# ---------------------------------------------------------------- window buttons, 30 x 29 at 0, 29, 58
SMALL = {
    'min': line_icon('M9.5 15h11', width=2),
    'max': line_icon('M10 9.5h10v10h-10z', width=2),
    'close': line_icon('M10.5 10l9 9 M19.5 10l-9 9', width=2),
}
def small_strip(name, key, comment, danger=False):
    fills = {'n': ('#FFFFFF', 0.10, 0.28), 'h': ('#E5484D' if danger else '#FFFFFF', 0.95 if danger else 0.26, 0.6),
             'p': ('#B3262C' if danger else CYAN, 1.0 if danger else 0.55, 0.7)}
    body = []
    for s, x in zip('nhp', (0, 29, 58)):
        c, op, sop = fills[s]
        body.append(f'<g transform="translate({x},0)">')
        body.append(f'  <rect x="2.5" y="2.5" width="25" height="24" rx="7" fill="{c}" fill-opacity="{op}" '
                    f'stroke="#FFFFFF" stroke-opacity="{sop}" stroke-width="1"/>')
        body.append('  ' + SMALL[key])
        body.append('</g>')
    write(name, 88, 29, '\n'.join(body), comment)

small_strip('minBtnImg', 'min', 'Minimise button: frames of 30 x 29 at x = 0, 29, 58.')
small_strip('maxBtnImg', 'max', 'Maximise button: frames of 30 x 29 at x = 0, 29, 58.')
small_strip('closeBtnImg', 'close', 'Close button: frames of 30 x 29 at x = 0, 29, 58.', danger=True)

# ---------------------------------------------------------------- back button, 25 x 25 at 0, 25, 50
body = []
for s, x in zip('nhp', (0, 25, 50)):
    fill, op = {'n': ('#FFFFFF', 0.12), 'h': (CYAN, 0.95), 'p': ('#0E6FA8', 1.0)}[s]
    body.append(f'<g transform="translate({x},0)">')
    body.append(f'  <circle cx="12.5" cy="12.5" r="11" fill="{fill}" fill-opacity="{op}" stroke="#FFFFFF" stroke-opacity="0.55" stroke-width="1"/>')
    body.append('  ' + line_icon('M14 7.5l-5 5 5 5', width=2.2))
    body.append('</g>')
write('back', 75, 25, '\n'.join(body), 'Back button: frames of 25 x 25 at x = 0, 25, 50.')

# ---------------------------------------------------------------- signal strength, 30 x 29 per level, 0 to 5 bars
body = []
for level in range(6):
    body.append(f'<g transform="translate({level * 30},0)">')
    for i in range(5):
        h = 5 + i * 4
        x = 4 + i * 5
        on = i < level
        body.append(f'  <rect x="{x}" y="{24 - h}" width="3.4" height="{h}" rx="1.2" fill="{"#FFFFFF" if on else "#FFFFFF"}" '
                    f'fill-opacity="{1.0 if on else 0.28}"/>')
    body.append('</g>')
write('signalStatic', 180, 29, '\n'.join(body), 'Signal strength: frames of 30 x 29, from no signal (x = 0) to five bars (x = 150).')

# ---------------------------------------------------------------- connection status, 40 x 27: disconnected, connected
globe = 'M20 4.5a9 9 0 1 0 0 18a9 9 0 1 0 0-18z M11 13.5h18 M20 4.5c-3 2.6-4.3 5.6-4.3 9s1.3 6.4 4.3 9 M20 4.5c3 2.6 4.3 5.6 4.3 9s-1.3 6.4-4.3 9'
dim = 'stroke-opacity="0.55"'
body = [f'<g>{line_icon(globe, "#FFFFFF", 1.6, dim)}'
        f'<circle cx="28" cy="20" r="4.6" fill="#FF5A5F" stroke="#0A1530" stroke-width="1.5"/>'
        f'{line_icon("M26.3 18.3l3.4 3.4 M29.7 18.3l-3.4 3.4", "#FFFFFF", 1.3)}</g>',
        f'<g transform="translate(40,0)">{line_icon(globe, CYAN, 1.6)}'
        f'<circle cx="28" cy="20" r="4.6" fill="#34D399" stroke="#0A1530" stroke-width="1.5"/>'
        f'{line_icon("M26 20.1l1.4 1.4 2.6-2.8", "#FFFFFF", 1.3)}</g>']
write('disconnect', 80, 27, '\n'.join(body), 'Connection status: 40 x 27, disconnected at x = 0, connected at x = 40.')

# ---------------------------------------------------------------- logo
def logo(size):
    s = size / 64
    return f'''<defs><linearGradient id="lg" x1="0" y1="0" x2="1" y2="1">
  <stop offset="0" stop-color="{CYAN}"/><stop offset="1" stop-color="{BLUE}"/></linearGradient></defs>
<g transform="scale({s})">
<rect x="2" y="2" width="60" height="60" rx="15" fill="url(#lg)"/>
<rect x="2" y="2" width="60" height="30" rx="15" fill="#FFFFFF" fill-opacity="0.10"/>
<circle cx="32" cy="41" r="5" fill="#FFFFFF"/>
{line_icon("M21 31a15.5 15.5 0 0 1 22 0 M14 24a25.5 25.5 0 0 1 36 0", "#FFFFFF", 5)}
</g>'''
write('logo', 64, 64, logo(64), 'Program logo: window icon.')
write('logoP', 32, 32, logo(32), 'Program logo for the tray.')

# ---------------------------------------------------------------- backgrounds
def hero(cx, cy, scale):
    # A data card with radio waves in front of a wire globe.
    return f'''<g transform="translate({cx},{cy}) scale({scale})">
  <circle cx="0" cy="0" r="150" fill="url(#globeGlow)"/>
  <g fill="none" stroke="#FFFFFF" stroke-opacity="0.09" stroke-width="1.2">
    <circle cx="0" cy="0" r="140"/>
    <ellipse cx="0" cy="0" rx="140" ry="48"/>
    <ellipse cx="0" cy="0" rx="140" ry="98"/>
    <ellipse cx="0" cy="0" rx="48" ry="140"/>
    <ellipse cx="0" cy="0" rx="98" ry="140"/>
    <path d="M-140 0h280 M0 -140v280"/>
  </g>
  <g transform="rotate(-24)">
    <rect x="-34" y="-70" width="68" height="128" rx="16" fill="url(#stick)" stroke="{ICE}" stroke-opacity="0.7" stroke-width="1.5"/>
    <rect x="-34" y="-70" width="34" height="128" rx="16" fill="#FFFFFF" fill-opacity="0.07"/>
    <rect x="-20" y="58" width="40" height="34" rx="4" fill="url(#plug)"/>
    <rect x="-11" y="68" width="8" height="6" rx="1" fill="#0A1530" fill-opacity="0.55"/>
    <rect x="3" y="68" width="8" height="6" rx="1" fill="#0A1530" fill-opacity="0.55"/>
    <circle cx="0" cy="-46" r="5" fill="{CYAN}"/>
    <circle cx="0" cy="-46" r="10" fill="{CYAN}" fill-opacity="0.25"/>
    <rect x="-18" y="-16" width="36" height="4" rx="2" fill="#FFFFFF" fill-opacity="0.25"/>
    <rect x="-18" y="-6" width="24" height="4" rx="2" fill="#FFFFFF" fill-opacity="0.18"/>
    {line_icon("M-26 -96a37 37 0 0 1 52 0 M-44 -116a62 62 0 0 1 88 0 M-62 -136a87 87 0 0 1 124 0", CYAN, 5, 'stroke-opacity="0.85"')}
  </g>
</g>'''

COMMON_DEFS = f'''<defs>
  <linearGradient id="sky" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="{NAVY0}"/><stop offset="0.55" stop-color="{NAVY1}"/><stop offset="1" stop-color="{NAVY2}"/>
  </linearGradient>
  <radialGradient id="glow" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="{CYAN}" stop-opacity="0.30"/><stop offset="1" stop-color="{CYAN}" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="globeGlow" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="{BLUE}" stop-opacity="0.35"/><stop offset="1" stop-color="{BLUE}" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="stick" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#2B6BC4"/><stop offset="1" stop-color="#12336A"/>
  </linearGradient>
  <linearGradient id="plug" x1="0" y1="0" x2="1" y2="0">
    <stop offset="0" stop-color="#C9D6E8"/><stop offset="1" stop-color="#8FA3C0"/>
  </linearGradient>
  <linearGradient id="footer" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#050D24" stop-opacity="0"/><stop offset="0.45" stop-color="#050D24" stop-opacity="0.62"/><stop offset="1" stop-color="#030A1C" stop-opacity="0.92"/>
  </linearGradient>
</defs>'''

def brand(x, y):
    return (f'<g transform="translate({x},{y}) scale(0.47)">{logo(64)}</g>'
            f'<text x="{x + 38}" y="{y + 22}" font-family="WenQuanYi Micro Hei, DejaVu Sans, sans-serif" '
            f'font-size="19" font-weight="bold" fill="#FFFFFF">LinkDesk</text>')

def dots_path(points):
    # Smooth curve through the orb centres (Catmull-Rom turned into cubic Beziers).
    d = f'M{points[0][0]} {points[0][1]}'
    for i in range(len(points) - 1):
        p0 = points[max(i - 1, 0)]; p1 = points[i]; p2 = points[i + 1]; p3 = points[min(i + 2, len(points) - 1)]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d += f' C{c1[0]:.1f} {c1[1]:.1f} {c2[0]:.1f} {c2[1]:.1f} {p2[0]} {p2[1]}'
    return d

def main_bg(w, h, nav, hero_at, hero_scale, brand_at, footer_top):
    centres = [(x + 18, y + 19.5) for x, y in nav]
    first, last = centres[0], centres[-1]
    path_pts = [(first[0] + 40, first[1] - 95)] + centres + [(last[0] + 45, last[1] + 75)]
    orbit = dots_path(path_pts)
    glow_x = sum(c[0] for c in centres) / 6 + 40
    body = [COMMON_DEFS,
            f'<rect width="{w}" height="{h}" fill="url(#sky)"/>',
            f'<circle cx="{glow_x}" cy="{(first[1] + last[1]) / 2}" r="{h * 0.55}" fill="url(#glow)"/>',
            f'<circle cx="{w * 0.12}" cy="{h * 0.05}" r="{h * 0.35}" fill="url(#globeGlow)" opacity="0.5"/>',
            hero(hero_at[0], hero_at[1], hero_scale),
            f'<path d="{orbit}" fill="none" stroke="{CYAN}" stroke-opacity="0.35" stroke-width="2"/>',
            f'<path d="{orbit}" fill="none" stroke="#FFFFFF" stroke-opacity="0.06" stroke-width="14"/>',
            brand(*brand_at),
            f'<rect x="0" y="{footer_top - 40}" width="{w}" height="{h - footer_top + 40}" fill="url(#footer)"/>']
    return '\n'.join(body)

NAV_NORMAL = [(530, 150), (480, 200), (450, 260), (490, 310), (530, 360), (570, 410)]
write('mainWinBg', 800, 534, main_bg(800, 534, NAV_NORMAL, (230, 270), 0.95, (18, 14), 460),
      'Main window background, 800 x 534: navigation buttons on the orbit at the right, footer band from y = 460.')
W, H = 1280, 775
NAV_MAX = [(W - 200, 230), (W - 250, 290), (W - 300, 360), (W - 250, 430), (W - 200, 490), (W - 150, 550)]
write('mainMaxWinBg', W, H, main_bg(W, H, NAV_MAX, (470, 390), 1.35, (18, 8), H - 75),
      'Main window background, maximised; drawn for 1280 x 775 and stretched to the screen.')

def child_bg(w, h, footer):
    body = [COMMON_DEFS,
            f'<rect width="{w}" height="{h}" fill="url(#sky)"/>',
            f'<circle cx="{w * 0.85}" cy="0" r="{h * 0.5}" fill="url(#glow)"/>',
            f'<rect x="19" y="56" width="{w - 38}" height="{h - 56 - footer}" rx="10" fill="#000000" fill-opacity="0.25"/>',
            f'<rect x="19" y="55" width="{w - 38}" height="{h - 56 - footer}" rx="10" fill="#F3F6FB"/>',
            f'<rect x="19" y="55" width="{w - 38}" height="3" rx="1.5" fill="{CYAN}"/>',
            f'<rect x="0" y="{h - footer + 4}" width="{w}" height="{footer - 4}" fill="url(#footer)"/>']
    return '\n'.join(body)

write('settingBack', 800, 534, child_bg(800, 534, 72),
      'Child window background, 800 x 534: title bar 56 high, light content panel, footer band 72 high.')
write('setMaxWinBg', 1280, 775, child_bg(1280, 775, 72),
      'Child window background, maximised; drawn for 1280 x 775 and stretched to the screen.')

# ---------------------------------------------------------------- settings navigation
write('itemBg', 200, 40, f'''<defs><linearGradient id="sel" x1="0" y1="0" x2="1" y2="0">
  <stop offset="0" stop-color="#D6EEFB"/><stop offset="1" stop-color="#EAF6FD"/></linearGradient></defs>
<rect x="0.5" y="0.5" width="199" height="39" rx="8" fill="url(#sel)" stroke="{CYAN}" stroke-opacity="0.8"/>''',
      'Highlight behind the chosen settings entry, 200 x 40.')

PAGE = {
    'generalP': 'M3 5h14 M3 10h14 M3 15h14',
    'internetP': 'M10 2a8 8 0 1 0 0 16a8 8 0 1 0 0-16z M2 10h16 M10 2c-2.6 2.2-3.8 4.9-3.8 8s1.2 5.8 3.8 8 M10 2c2.6 2.2 3.8 4.9 3.8 8s-1.2 5.8-3.8 8',
    'smsP': 'M3 4h14a1.5 1.5 0 0 1 1.5 1.5v7a1.5 1.5 0 0 1-1.5 1.5h-8l-4 3v-3h-2a1.5 1.5 0 0 1-1.5-1.5v-7a1.5 1.5 0 0 1 1.5-1.5z',
    'networkP': 'M3 17v-3 M7 17v-6 M11 17v-9 M15 17v-12',
    'pinP': 'M5 9h10a1.5 1.5 0 0 1 1.5 1.5v6a1.5 1.5 0 0 1-1.5 1.5h-10a1.5 1.5 0 0 1-1.5-1.5v-6a1.5 1.5 0 0 1 1.5-1.5z M6.5 9v-2.5a3.5 3.5 0 0 1 7 0v2.5 M10 12.5v2',
    'downloadP': 'M10 2.5v10 M5.5 8.5l4.5 4.5 4.5-4.5 M3 17.5h14',
}
for name, d in PAGE.items():
    extra = ''
    if name == 'generalP':
        extra = ''.join(f'<circle cx="{x}" cy="{y}" r="2" fill="#FFFFFF" stroke="{BLUE}" stroke-width="1.8"/>'
                        for x, y in ((13, 5), (7, 10), (11.5, 15)))
    write(name, 20, 20, line_icon(d, BLUE, 1.8) + extra, f'Settings navigation icon ({name}), 20 x 20.')

# ---------------------------------------------------------------- dial dialog picture
write('netconnected', 320, 110, f'''{COMMON_DEFS}
<rect width="320" height="110" rx="10" fill="url(#sky)"/>
<circle cx="160" cy="55" r="70" fill="url(#glow)"/>
<g transform="translate(52,55) scale(0.3)">{hero(0, 0, 1).replace('<g transform="translate(0,0) scale(1)">', '<g>')}</g>
<path d="M95 55h130" fill="none" stroke="{CYAN}" stroke-width="3" stroke-linecap="round" stroke-dasharray="2 9"/>
<g transform="translate(238,27)">
  <circle cx="28" cy="28" r="26" fill="#FFFFFF" fill-opacity="0.08" stroke="{ICE}" stroke-opacity="0.6"/>
  {line_icon("M28 10a18 18 0 1 0 0 36a18 18 0 1 0 0-36z M10 28h36 M28 10c-6 5-9 11-9 18s3 13 9 18 M28 10c6 5 9 11 9 18s-3 13-9 18", "#FFFFFF", 2.2)}
</g>''', 'Picture of the dial dialog: the data card reaching the network, 320 x 110.')

# ---------------------------------------------------------------- message folders and phone book tree, 16 x 16
SMALL_ICONS = {
    'SMSTreeMain': ('Message store', 'M2.5 4.5h4l1.5 1.5h5.5a1 1 0 0 1 1 1v5.5a1 1 0 0 1-1 1h-11a1 1 0 0 1-1-1v-7a1 1 0 0 1 1-1z'),
    'SMSInbox': ('Inbox', 'M2 9.5l2-6h8l2 6v3.5a1 1 0 0 1-1 1h-10a1 1 0 0 1-1-1z M2 9.5h3.5l1 1.8h3l1-1.8h3.5'),
    'SMSOutBox': ('Send box', 'M2 8l12-5.5-4 11.5-2.5-4.5z M7.5 9.5l6.5-7'),
    'SMSDRAFTBOX': ('Draft box', 'M3 13l1-3.5 7.5-7.5 2.5 2.5-7.5 7.5z M10 3.5l2.5 2.5 M2.5 14.5h11'),
    'SMSFull': ('Collect box', 'M8 2l1.8 3.8 4.2 0.5-3.1 2.9 0.8 4.1-3.7-2.1-3.7 2.1 0.8-4.1-3.1-2.9 4.2-0.5z'),
    'SMSTrushBox': ('Dustbin', 'M2.5 4.5h11 M6 4.5v-2h4v2 M4 4.5l0.8 9.5h6.4l0.8-9.5 M6.8 7v4.5 M9.2 7v4.5'),
    'SMSReports': ('Report box', 'M3.5 1.5h6l3 3v10h-9z M9.5 1.5v3h3 M5.5 10l1.8 1.8 3.2-3.6'),
    'extend': ('Expanded branch', 'M1.5 4h4.5l1.5 1.5h6.5v8h-12.5z M1.5 7.5h12.5'),
    'shink': ('Collapsed branch', 'M1.5 3.5h4.5l1.5 1.5h6.5v8.5h-12.5z'),
    'user': ('Contact', 'M8 2.5a2.8 2.8 0 1 0 0.01 0z M3 14c0.6-3 2.6-4.5 5-4.5s4.4 1.5 5 4.5'),
}
for name, (what, d) in SMALL_ICONS.items():
    write(name, 16, 16, line_icon(d, BLUE, 1.5), f'{what} icon, 16 x 16.')

write('user-photo', 48, 48, f'''<defs><linearGradient id="av" x1="0" y1="0" x2="1" y2="1">
  <stop offset="0" stop-color="{CYAN}"/><stop offset="1" stop-color="{BLUE}"/></linearGradient></defs>
<circle cx="24" cy="24" r="23" fill="url(#av)"/>
<circle cx="24" cy="19" r="8" fill="#FFFFFF" fill-opacity="0.95"/>
<path d="M10.5 39c2.2-7.5 7.4-11 13.5-11s11.3 3.5 13.5 11a22 22 0 0 1-27 0z" fill="#FFFFFF" fill-opacity="0.95"/>''',
      'Picture beside a message\'s sender, 48 x 48.')
