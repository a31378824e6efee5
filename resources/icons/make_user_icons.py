# Draws the user pages' images with ImageMagick: the empty photo the user
# basic page shows for a user without one. Run it again after changing a
# drawing: python3 make_user_icons.py
from icondraw import circle, rect, run

S = 4
# A grey head and shoulders on a pale ground, 96 x 96.
empty = [rect(0, 0, 96 * S - 1, 96 * S - 1, '#eef1f4'),
         circle(48 * S, 36 * S, 17 * S, '#b8c2cc'),
         ['-fill', '#b8c2cc', '-stroke', 'none', '-draw', f'ellipse {48 * S},{96 * S} {34 * S},{36 * S} 180,360']]
run('photo_empty.png', 96, 96, empty, S)
