# Draws the main frame's images with ImageMagick: the program icon, the splash
# logo and the shortcut bar's mode images. Run it again after changing a
# drawing: python3 make_shell_icons.py
from icondraw import circle, rect, run
FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'

# Unlike the shared helpers, these leave the stroke width set for what follows.
def arc(x0, y0, x1, y1, a0, a1, stroke, w):
    return ['-fill', 'none', '-stroke', stroke, '-strokewidth', str(w), '-draw', f'arc {x0},{y0} {x1},{y1} {a0},{a1}']

def line(x0, y0, x1, y1, stroke, w):
    return ['-fill', 'none', '-stroke', stroke, '-strokewidth', str(w), '-draw', f'line {x0},{y0} {x1},{y1}']

def fingerprint(cx, cy, r, color, w):
    # concentric open arcs, the mark of the program
    draws = []
    for k in range(4):
        rx = r - k * (r / 4.0)
        ry = rx * 1.2
        spread = 35 + k * 15
        draws.append(arc(cx - rx, cy - ry, cx + rx, cy + ry, 180 - spread, 360 + spread, color, w))
    return draws

def app_icon(size):
    s = 4
    n = size
    return [rect(1 * s, 1 * s, (n - 1) * s, (n - 1) * s, '#1f4e79', '#123150', int(n * s / 6))] + \
        fingerprint(n * s / 2, n * s / 2 + n * s / 12, n * s * 0.34, '#ffffff', max(s, int(n * s / 14)))

for size in (16, 32, 48):
    run(f'app_icon_{size}.png', size, size, app_icon(size), 4)

# The splash logo: the mark and the maker's name.
S = 4
logo = [rect(1 * S, 1 * S, 47 * S, 47 * S, '#1f4e79', '#123150', 9 * S)] + fingerprint(24 * S, 27 * S, 16 * S, '#ffffff', 3 * S)
logo += [['-fill', '#1f4e79', '-stroke', 'none', '-font', FONT, '-pointsize', str(21 * S), '-annotate', f'+{54 * S}+{33 * S}', 'VARNEK']]
run('splash_logo.png', 148, 49, logo, S)

# Shortcut bar images, 24 x 24.
def person(cx, color, scale):
    return [circle(cx * scale, 7 * scale, 4.5 * scale, color, '#33475b'),
            rect((cx - 8) * scale, 13 * scale, (cx + 8) * scale, 23 * scale, color, '#33475b', 4 * scale)]

run('shortcut_user.png', 24, 24, person(15, '#9fc5e8', 4) + person(9, '#6fa8dc', 4), 4)
run('shortcut_device.png', 24, 24,
    [rect(20, 4, 76, 92, '#5b8def', '#263238', 8), rect(28, 12, 68, 36, '#dfeff7', '#263238'),
     circle(48, 64, 12, '#ffffff', '#263238'), circle(48, 64, 4, '#263238')], 4)
run('shortcut_monitoring.png', 24, 24,
    [rect(4, 8, 92, 72, '#cfe2f3', '#263238', 6), rect(12, 16, 84, 64, '#ffffff', '#263238'),
     line(14, 52, 32, 34, '#cc0000', 6), line(32, 34, 48, 46, '#cc0000', 6), line(48, 46, 82, 22, '#cc0000', 6),
     rect(36, 72, 60, 84, '#b7b7b7', '#263238'), rect(24, 84, 72, 90, '#b7b7b7', '#263238', 2)], 4)

run('shortcut_ta.png', 24, 24,
    [rect(6, 14, 90, 90, '#ffffff', '#263238', 8), rect(6, 14, 90, 32, '#6aa84f', '#263238', 4),
     circle(60, 62, 24, '#fff2cc', '#263238'), line(60, 62, 60, 46, '#263238', 6), line(60, 62, 72, 62, '#263238', 6),
     rect(16, 42, 30, 54, '#9fc5e8', '#263238'), rect(16, 62, 30, 74, '#9fc5e8', '#263238')], 4)

run('shortcut_lift.png', 24, 24,
    [rect(14, 4, 82, 92, '#d9d9d9', '#263238', 6), rect(22, 12, 74, 84, '#ffffff', '#263238'),
     line(48, 12, 48, 84, '#263238', 4),
     ['-fill', '#6aa84f', '-stroke', '#263238', '-draw', 'polygon 30,42 40,26 50,42'],
     ['-fill', '#e69138', '-stroke', '#263238', '-draw', 'polygon 46,56 56,72 66,56']], 4)

run('shortcut_doors.png', 24, 24,
    [rect(18, 6, 78, 92, '#a0522d', '#3e2723', 4), rect(26, 14, 70, 86, '#deb887', '#3e2723', 2),
     circle(62, 52, 5, '#ffd966', '#3e2723'), rect(6, 88, 90, 94, '#b7b7b7', '#263238')], 4)

# Toolbar images, 24 x 24.
def arrow(direction, color):
    # a thick arrow pointing left (-1) or right (1) in a 96 x 96 drawing
    pts = [(12, 48), (46, 16), (46, 34), (84, 34), (84, 62), (46, 62), (46, 80)]
    if direction > 0:
        pts = [(96 - x, y) for x, y in pts]
    return [['-fill', color, '-stroke', '#1b5e20', '-strokewidth', '4', '-draw',
             'polygon ' + ' '.join(f'{x},{y}' for x, y in pts)]]

run('toolbar_back.png', 24, 24, arrow(-1, '#43a047'), 4)
run('toolbar_forward.png', 24, 24, arrow(1, '#43a047'), 4)
run('toolbar_refresh.png', 24, 24,
    [arc(16, 16, 80, 80, 300, 600, '#1565c0', 12),
     ['-fill', '#1565c0', '-stroke', 'none', '-draw', 'polygon 60,8 90,24 60,44']], 4)
run('toolbar_find_user.png', 24, 24,
    person(9, '#6fa8dc', 4)[:1] + [rect(4, 52, 68, 92, '#6fa8dc', '#33475b', 16)] +
    [circle(62, 50, 20, '#ffffff', '#37474f'), line(76, 64, 92, 84, '#37474f', 10)], 4)
