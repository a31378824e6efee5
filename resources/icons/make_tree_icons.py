# Draws the 18x18 images of the navigation trees (tree_NN.png, NN = image index)
# with ImageMagick. Run it again after changing a drawing: python3 make_tree_icons.py
from icondraw import circle, line, poly, rect, run as render
S = 18


def run(name, draws):
    render(name, S, S, draws)


def person(cx, color, dx=0):
    return [circle(cx + dx, 5, 3, color, '#33475b'), rect(cx - 5 + dx, 10, cx + 5 + dx, 16, color, '#33475b', 3)]

icons = {}
icons[0] = [rect(1, 4, 16, 15, '#f2c14e', '#a77b12', 1), rect(1, 2, 7, 5, '#f2c14e', '#a77b12', 1)]  # department
icons[1] = person(9, '#6fa8dc')  # user
icons[2] = [rect(2, 2, 9, 16, '#b08a5a', '#6b4f2a'), rect(9, 2, 16, 16, '#c9a06b', '#6b4f2a')]  # door group
icons[3] = [rect(4, 1, 13, 17, '#c9a06b', '#6b4f2a'), circle(11, 9, 1, '#4a3418')]  # door
icons[4] = [rect(1, 1, 16, 16, '#d9ead3', '#6aa84f'), line(1, 9, 16, 9, '#6aa84f'), line(9, 1, 9, 16, '#6aa84f')]  # zone
icons[5] = [circle(6, 8, 4, '#f1c232', '#7f6000'), rect(9, 7, 17, 9, '#f1c232', '#7f6000'), rect(14, 9, 15, 12, '#f1c232', '#7f6000')]  # access group
icons[6] = [circle(9, 9, 7, '#ffffff', '#3d85c6'), line(9, 9, 9, 4, '#3d85c6', 2), line(9, 9, 12, 11, '#3d85c6', 2)]  # timezone
icons[7] = [rect(2, 3, 15, 16, '#ffffff', '#cc0000'), rect(2, 3, 15, 6, '#cc0000', '#cc0000'), rect(7, 9, 10, 12, '#cc0000')]  # holiday
icons[8] = [rect(2, 2, 15, 8, '#9fc5e8', '#1c4587', 1), rect(2, 10, 15, 16, '#9fc5e8', '#1c4587', 1), circle(5, 5, 1, '#38761d'), circle(5, 13, 1, '#38761d')]  # device root
icons[9] = [rect(4, 1, 13, 17, '#cfd8dc', '#37474f', 1), line(6, 5, 11, 5, '#37474f'), line(6, 8, 11, 8, '#37474f'), circle(9, 13, 1, '#38761d')]  # server

def reader(color, screen='#dfeff7'):
    return [rect(4, 1, 13, 16, color, '#263238', 2), rect(6, 3, 11, 7, screen, '#263238'), circle(9, 12, 2, '#ffffff', '#263238')]

def state(kind):
    if kind == 0:
        return [circle(14, 14, 3, '#2e9e44', '#ffffff')]
    if kind == 1:
        return [circle(14, 14, 3, '#d93025', '#ffffff'), line(12, 12, 16, 16, '#ffffff'), line(16, 12, 12, 16, '#ffffff')]
    if kind == 2:
        return [rect(11, 13, 17, 17, '#f9a825', '#5d4037'), ['-fill', 'none', '-stroke', '#5d4037', '-draw', 'arc 12,9 16,15 180,360']]
    return [circle(14, 14, 3, '#757575', '#ffffff'), line(12, 14, 16, 14, '#ffffff', 2)]

models = {10: '#5b8def', 14: '#8e7cc3', 18: '#76a5af', 28: '#e69138', 33: '#45818e', 37: '#c27ba0', 42: '#6aa84f', 46: '#b45f06', 50: '#3d85c6', 66: '#a61c00'}
for base, color in models.items():
    for k in range(4):
        body = reader(color if k != 3 else '#9e9e9e')
        icons[base + k] = body + state(k)
icons[22] = reader('#999999')
icons[26] = [rect(3, 2, 14, 15, '#f6b26b', '#783f04', 2), ['-fill', 'none', '-stroke', '#783f04', '-draw', 'arc 5,5 12,12 200,340'], ['-fill', 'none', '-stroke', '#783f04', '-draw', 'arc 7,7 10,10 200,340']]  # RF reader
icons[23] = [rect(2, 2, 15, 15, '#d0e0e3', '#134f5c', 1), line(5, 6, 12, 6, '#134f5c'), line(5, 9, 12, 9, '#134f5c'), line(5, 12, 10, 12, '#134f5c')]  # time category
icons[24] = [rect(2, 3, 15, 16, '#ffffff', '#134f5c'), rect(2, 3, 15, 6, '#134f5c'), line(9, 8, 9, 11, '#134f5c'), line(9, 11, 12, 11, '#134f5c')]  # daily schedule
icons[25] = [circle(9, 9, 7, '#fff2cc', '#7f6000'), poly([(9, 4), (13, 9), (9, 14)], '#7f6000')]  # shift
icons[27] = [rect(2, 3, 15, 16, '#ffffff', '#990000'), rect(2, 3, 15, 6, '#990000'), poly([(9, 8), (10, 11), (13, 11), (10, 13), (11, 16), (9, 14), (7, 16), (8, 13), (5, 11), (8, 11)], '#990000')]  # T&A holiday rule
icons[32] = [rect(1, 3, 16, 15, '#d9ead3', '#274e13'), poly([(2, 14), (7, 7), (11, 12), (13, 9), (16, 14)], '#6aa84f')]  # visual map
icons[41] = [rect(2, 4, 15, 14, '#d9d2e9', '#20124d', 1), line(5, 4, 5, 1, '#20124d'), line(9, 4, 9, 1, '#20124d'), line(13, 4, 13, 1, '#20124d'), line(5, 14, 5, 17, '#20124d'), line(13, 14, 13, 17, '#20124d')]  # Zelk I/O
def camera(color):
    return [rect(1, 6, 12, 13, color, '#1c1c1c', 1), poly([(12, 8), (16, 6), (16, 13), (12, 11)], color, '#1c1c1c'), circle(6, 9, 2, '#ffffff', '#1c1c1c')]
icons[54] = camera('#76a5af'); icons[55] = camera('#bdbdbd') + state(1)
icons[56] = [rect(1, 2, 16, 16, '#cfd8dc', '#263238', 1), line(4, 6, 13, 6, '#263238'), line(4, 9, 13, 9, '#263238'), circle(13, 13, 1, '#d93025')]; icons[57] = icons[56] + state(1)
icons[58] = camera('#6fa8dc'); icons[59] = camera('#bdbdbd') + state(1)
icons[60] = [rect(1, 4, 16, 15, '#f2c14e', '#a77b12', 1)] + [rect(4, 7, 11, 12, '#76a5af', '#1c1c1c'), poly([(11, 8), (14, 7), (14, 12), (11, 11)], '#76a5af', '#1c1c1c')]  # camera group
icons[61] = [rect(2, 3, 15, 15, '#fce5cd', '#783f04', 1), poly([(9, 5), (12, 8), (6, 8)], '#783f04'), poly([(6, 10), (12, 10), (9, 13)], '#783f04')]  # MorvIO lift board
icons[62] = [rect(3, 1, 14, 17, '#eeeeee', '#424242'), line(9, 1, 9, 17, '#424242'), poly([(9, 4), (12, 7), (6, 7)], '#1155cc'), poly([(6, 11), (12, 11), (9, 14)], '#1155cc')]  # lift
icons[63] = [rect(1, 4, 16, 15, '#c9daf8', '#1155cc', 1), rect(1, 2, 7, 5, '#c9daf8', '#1155cc', 1), poly([(9, 7), (12, 10), (6, 10)], '#1155cc')]  # fixed lift node
icons[64] = [rect(2, 12, 15, 15, '#b7b7b7', '#424242'), rect(2, 7, 15, 10, '#d9d9d9', '#424242'), rect(2, 2, 15, 5, '#efefef', '#424242')]  # floor
icons[65] = [rect(1, 4, 16, 15, '#f2c14e', '#a77b12', 1), rect(6, 6, 12, 14, '#eeeeee', '#424242'), line(9, 6, 9, 14, '#424242')]  # lift group
for i in range(70):
    run(f'tree_{i:02d}.png', icons.get(i, reader('#999999')))
