# Drawing helpers shared by the make_*_icons.py scripts: each helper returns
# ImageMagick draw arguments; run() renders a list of them into a PNG.
import os
import subprocess

OUT = os.environ.get("OUT", os.path.dirname(os.path.abspath(__file__)))


def run(name, w, h, draws, scale=1):
    args = ['convert', '-size', f'{w * scale}x{h * scale}', 'xc:none', '-strokewidth', str(scale)]
    for d in draws:
        args += d
    if scale != 1:
        args += ['-resize', f'{w}x{h}']
    args += ['-define', 'png:exclude-chunks=date,time', '-strip', f'PNG32:{OUT}/{name}']
    subprocess.check_call(args)


def rect(x0, y0, x1, y1, fill, stroke='none', r=0):
    if r:
        return ['-fill', fill, '-stroke', stroke, '-draw', f'roundrectangle {x0},{y0} {x1},{y1} {r},{r}']
    return ['-fill', fill, '-stroke', stroke, '-draw', f'rectangle {x0},{y0} {x1},{y1}']


def circle(cx, cy, r, fill, stroke='none'):
    return ['-fill', fill, '-stroke', stroke, '-draw', f'circle {cx},{cy} {cx + r},{cy}']


def line(x0, y0, x1, y1, stroke, w=1):
    return ['-fill', 'none', '-stroke', stroke, '-strokewidth', str(w), '-draw', f'line {x0},{y0} {x1},{y1}',
            '-strokewidth', '1']


def poly(pts, fill, stroke='none'):
    return ['-fill', fill, '-stroke', stroke, '-draw', 'polygon ' + ' '.join(f'{x},{y}' for x, y in pts)]

