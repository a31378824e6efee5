# Draws the 16x16 images of the shortcut panes' task links (task_NN.png, NN =
# icon index) with ImageMagick. Run it again after changing a drawing:
# python3 make_task_icons.py
from icondraw import circle, line, poly, rect, run as render
S = 16


def run(name, draws):
    render(name, S, S, draws)


def person(cx, color):
    return [circle(cx, 4, 3, color, '#33475b'), rect(cx - 5, 9, cx + 5, 15, color, '#33475b', 3)]

def plus(cx, cy):
    return [circle(cx, cy, 3.5, '#2e9e44', '#ffffff'), line(cx - 2, cy, cx + 2, cy, '#ffffff'), line(cx, cy - 2, cx, cy + 2, '#ffffff')]

def reader():
    return [rect(3, 1, 11, 15, '#607d8b', '#263238', 2), rect(5, 3, 9, 6, '#dfeff7', '#263238'), circle(7, 11, 1.5, '#ffffff', '#263238')]

def arrow_right(y, color):
    return [line(1, y, 9, y, color, 2), poly([(8, y - 3), (12, y), (8, y + 3)], color)]

def sheet(color='#ffffff'):
    return [poly([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)], color, '#546e7a'), line(5, 6, 11, 6, '#90a4ae'), line(5, 9, 11, 9, '#90a4ae'), line(5, 12, 9, 12, '#90a4ae')]

icons = {
    0: person(6, '#6fa8dc') + plus(12, 12),                                   # add new user
    1: person(5, '#6fa8dc') + [rect(10, 3, 15, 14, '#607d8b', '#263238', 1)], # manage users in device
    2: person(4, '#6fa8dc') + arrow_right(8, '#e69138') + [rect(12, 3, 15, 13, '#607d8b', '#263238', 1)],  # transfer users
    9: sheet() + [line(9, 9, 15, 15, '#cc0000', 2), line(15, 9, 9, 15, '#cc0000', 2)],   # delete log
    10: sheet() + [poly([(12, 8), (15, 11), (13, 11), (13, 15), (11, 15), (11, 11), (9, 11)], '#2e9e44')],  # upload log
    11: reader() + plus(12, 12),                                               # add device
    12: reader() + [circle(12, 12, 3.5, '#e69138', '#ffffff'), line(12, 10, 12, 14, '#ffffff')],  # firmware upgrade
    13: sheet() + [poly([(9, 10), (12, 13), (9, 16)], '#3d85c6'), line(5, 13, 10, 13, '#3d85c6', 2)],  # export
    14: sheet() + [poly([(8, 10), (5, 13), (8, 16)], '#3d85c6'), line(7, 13, 13, 13, '#3d85c6', 2)],   # import
    15: sheet() + [circle(11, 11, 4, '#ffffff', '#3d85c6'), line(11, 11, 11, 8, '#3d85c6'), line(11, 11, 13, 11, '#3d85c6')],  # T&A report
    16: [rect(1, 3, 15, 15, '#ffffff', '#546e7a', 1), rect(1, 3, 15, 6, '#cc0000', '#546e7a'),
         circle(8, 11, 2.5, '#e69138')],                                       # holiday rules
    17: [rect(1, 2, 15, 14, '#ffffff', '#546e7a', 1), circle(4, 6, 1.5, '#2e9e44'), line(7, 6, 13, 6, '#90a4ae'),
         circle(4, 10, 1.5, '#cc0000'), line(7, 10, 13, 10, '#90a4ae')],       # in/out board
}
for index, draws in icons.items():
    run(f'task_{index:02d}.png', draws)
