# Draws the fingerprint page's images with ImageMagick: the mark of an
# enrolled finger in the finger list. Run it again after changing a drawing:
# python3 make_finger_icons.py
from icondraw import run

S = 8


def arc(cx, cy, rx, ry, start, end, stroke, w):
    return ['-fill', 'none', '-stroke', stroke, '-strokewidth', str(w),
            '-draw', f'ellipse {cx},{cy} {rx},{ry} {start},{end}', '-strokewidth', str(S)]


# Ridges of a fingertip: nested arcs, open at the bottom, 16 x 16.
ridges = []
for i, r in enumerate((6.4, 4.2, 2.0)):
    ridges.append(arc(8 * S, 9 * S, r * S, (r + 1.2) * S, 150 if i == 0 else 165, 390 if i == 0 else 375,
                      '#1f5fa8', 1.1 * S))
run('finger_enrolled.png', 16, 16, ridges, S)
