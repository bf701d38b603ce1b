"""PNG files for the picture generators: 8-bit RGBA, no interlace, standard library only."""
import os
import struct
import zlib


def encode_rgba(width, height, raw):
    """raw: height rows, each a filter byte (0) then width RGBA byte quadruples, top row first."""

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    return png


def write_rgba(path, width, height, raw):
    """Writes encode_rgba's file to path, making its folder when it is missing."""
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "wb") as f:
        f.write(encode_rgba(width, height, raw))
