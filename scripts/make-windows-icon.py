#!/usr/bin/env python3
"""Renders resources/desktop/sondrik.svg into resources/windows/sondrik.ico (16 to 256 pixels).

The icon is committed, so a build needs none of this; run it again after the SVG changes. It uses
librsvg and cairo through ctypes (Debian: librsvg2-2, libcairo2), with no Python package beyond the
standard library. Every size is stored as PNG inside the .ico, which Windows Vista and later and
Wine read.
"""
import ctypes
import os
import struct
import sys
import tempfile

SIZES = [16, 20, 24, 32, 40, 48, 64, 256]


def render(svg_path, size, png_path):
    rsvg = ctypes.CDLL("librsvg-2.so.2")
    cairo = ctypes.CDLL("libcairo.so.2")
    rsvg.rsvg_handle_new_from_file.restype = ctypes.c_void_p
    rsvg.rsvg_handle_new_from_file.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    cairo.cairo_image_surface_create.restype = ctypes.c_void_p
    cairo.cairo_create.restype = ctypes.c_void_p
    cairo.cairo_create.argtypes = [ctypes.c_void_p]
    cairo.cairo_scale.argtypes = [ctypes.c_void_p, ctypes.c_double, ctypes.c_double]
    rsvg.rsvg_handle_render_cairo.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    cairo.cairo_surface_write_to_png.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    cairo.cairo_destroy.argtypes = [ctypes.c_void_p]
    cairo.cairo_surface_destroy.argtypes = [ctypes.c_void_p]

    handle = rsvg.rsvg_handle_new_from_file(svg_path.encode(), None)
    if not handle:
        sys.exit(f"cannot read {svg_path}")
    CAIRO_FORMAT_ARGB32 = 0
    surface = cairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size)
    context = cairo.cairo_create(surface)
    cairo.cairo_scale(context, size / 64.0, size / 64.0)  # the SVG is drawn on 64 x 64
    if not rsvg.rsvg_handle_render_cairo(handle, context):
        sys.exit("librsvg could not draw the icon")
    if cairo.cairo_surface_write_to_png(surface, png_path.encode()) != 0:
        sys.exit("cairo could not write the PNG")
    cairo.cairo_destroy(context)
    cairo.cairo_surface_destroy(surface)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    svg = os.path.join(root, "resources", "desktop", "sondrik.svg")
    ico = os.path.join(root, "resources", "windows", "sondrik.ico")
    images = []
    with tempfile.TemporaryDirectory() as scratch:
        for size in SIZES:
            png = os.path.join(scratch, f"{size}.png")
            render(svg, size, png)
            with open(png, "rb") as f:
                images.append((size, f.read()))
    # ICONDIR, then one ICONDIRENTRY per image, then the images; 256 is written as 0.
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        edge = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(ico, "wb") as f:
        f.write(out)
    print(f"{ico}: {len(out)} bytes, sizes {SIZES}")


if __name__ == "__main__":
    main()
