"""Quick reads of the X display for polling loops: one XGetImage through libX11, no files.
A screenshot with `import` takes a second or more on a busy machine; this takes milliseconds."""
import ctypes
import ctypes.util
import subprocess

_x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage = None  # a macro; the image's own destroy function is called below


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p), ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


_display = None
ZPIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class Grab:
    """A rectangle of the screen (32-bit TrueColor display), pixels as (r, g, b) by screen point."""

    def __init__(self, left, top, width, height):
        global _display
        if _display is None:
            _display = _x11.XOpenDisplay(None)
        root = _x11.XDefaultRootWindow(_display)
        ptr = _x11.XGetImage(_display, root, left, top, width, height, ALL_PLANES, ZPIXMAP)
        image = ctypes.cast(ptr, ctypes.POINTER(_XImage)).contents
        self.left, self.top, self.w, self.h = left, top, width, height
        self.stride = image.bytes_per_line
        self.data = ctypes.string_at(image.data, self.stride * height)
        image.destroy_image(ptr)

    def rgb(self, x, y):
        i = (y - self.top) * self.stride + 4 * (x - self.left)
        b, g, r = self.data[i], self.data[i + 1], self.data[i + 2]
        return (r, g, b)

    def save(self, path):
        """Writes the rectangle as a picture file (any format ImageMagick knows by the name)."""
        rgb = bytearray()
        for y in range(self.h):
            row = self.data[y * self.stride:y * self.stride + 4 * self.w]
            for x in range(0, 4 * self.w, 4):
                rgb += bytes((row[x + 2], row[x + 1], row[x]))
        subprocess.run(["convert", "-size", f"{self.w}x{self.h}", "-depth", "8", "rgb:-", path], input=bytes(rgb),
                       check=True)
