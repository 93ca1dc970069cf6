#!/usr/bin/env python3
"""Writes the archive fixtures of the archive scripts into the folder given (the script's
sandbox): a source tree, archives other tools make (zipfile, tarfile, hand-written CP932 zip,
lzh levels 0-2, cab and stored RAR), hostile archives whose entries try to leave the
destination, and files that are no archives."""
import io
import os
import struct
import sys
import tarfile
import zipfile
import zlib

OUT = sys.argv[1] if len(sys.argv) > 1 else "."
CRLF_TEXT = b"line one\r\nline two\r\n"
EVERY_BYTE = bytes(range(256)) * 24  # 6,144 bytes


def write(path, data):
    path = os.path.join(OUT, path)
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def source_tree():
    write("src/crlf.txt", CRLF_TEXT)
    write("src/bytes.bin", EVERY_BYTE)
    write("src/日本語.txt", "日本語".encode("cp932"))
    write("src/表ソ.txt", "表ソ能予".encode("cp932"))
    write("src/empty.txt", b"")
    write("src/sub/深い/c.txt", b"deep")
    write("src2/x/a1.txt", b"a1")
    write("src2/y/b1.txt", b"b1")
    write("src3/sub/b.bin", b"\x00\x01b")
    write("src3/sub/深い/c.txt", b"deep")
    write("src3/a.txt", b"a")
    write("37.tmp", b"the user's own file")


def raw_zip(entries):
    """A stored zip whose names are the raw bytes given, no UTF-8 flag."""
    out = io.BytesIO()
    central = b""
    for name, data in entries:
        crc = zlib.crc32(data)
        offset = out.tell()
        out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0, crc, len(data),
                              len(data), len(name), 0) + name + data)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0, crc,
                               len(data), len(data), len(name), 0, 0, 0, 0, 0, offset) + name
    start = out.tell()
    out.write(central)
    out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries),
                          len(central), start, 0))
    return out.getvalue()


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lzh(level, entries):
    """Stored (-lh0-) lzh with CP932 names; folders as "\\" (level 0/1) or the directory
    extension (level 2)."""
    out = b""
    for name, data in entries:
        raw = name.encode("cp932")
        crc = crc16(data)
        if level in (0, 1):
            if level == 0:
                body = (b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), 0x50210000, 0x20, 0) +
                        bytes([len(raw)]) + raw + struct.pack("<H", crc))
                out += bytes([len(body), sum(body) & 0xFF]) + body + data
            else:
                ext = b""  # no extensions
                body = (b"-lh0-" + struct.pack("<IIIBB", len(data) + len(ext), len(data), 0x50210000,
                                                0x20, 1) + bytes([len(raw)]) + raw +
                        struct.pack("<H", crc) + b"M" + struct.pack("<H", 0))
                out += bytes([len(body), sum(body) & 0xFF]) + body + data
        else:
            # Split before encoding: a CP932 second byte may be 5C itself.
            folder_text, _, leaf_text = name.rpartition("\\")
            folder, leaf = folder_text.encode("cp932"), leaf_text.encode("cp932")
            exts = b""
            exts += struct.pack("<H", 5) + b"\x00" + b"\x00\x00"
            exts += struct.pack("<H", 3 + len(leaf)) + b"\x01" + leaf
            if folder:
                d = folder + b"\xff"
                exts += struct.pack("<H", 3 + len(d)) + b"\x02" + d
            exts += struct.pack("<H", 0)
            head = b"-lh0-" + struct.pack("<IIIBBH", len(data), len(data), 0, 0x20, 2, crc) + b"M"
            size = 2 + len(head) + len(exts)
            pad = b"\x00" if size & 0xFF == 0 else b""
            size += len(pad)
            h = bytearray(struct.pack("<H", size) + head + exts + pad)
            hc = crc16(bytes(h))
            h[27:29] = struct.pack("<H", hc)
            out += bytes(h) + data
    return out + b"\x00"


def cab(entries):
    """An uncompressed cab with CP932 names, no UTF-8 flag."""
    files = b""
    data_all = b"".join(d for _, d in entries)
    offset = 0
    for name, data in entries:
        raw = name.encode("cp932") + b"\x00"
        files += struct.pack("<IIHHHH", len(data), offset, 0, 0x5021, 0, 0x20) + raw
        offset += len(data)
    header_size = 36
    folder_size = 8
    coff_files = header_size + folder_size
    data_off = coff_files + len(files)
    block = struct.pack("<IHH", 0, len(data_all), len(data_all)) + data_all
    total = data_off + len(block)
    header = struct.pack("<4sIIIIIBBHHHHH", b"MSCF", 0, total, 0, coff_files, 0, 3, 1, 1,
                         len(entries), 0, 0, 0)
    folder = struct.pack("<IHH", data_off, 1, 0)
    return header + folder + files + block


def rar(entries):
    """A RAR 4 archive of stored files with non-Unicode CP932 names ("\\" between folders)."""
    def block(head_type, flags, body, add=b""):
        h = struct.pack("<BHH", head_type, flags, 7 + len(body)) + body
        crc = zlib.crc32(h) & 0xFFFF
        return struct.pack("<H", crc) + h + add
    out = b"Rar!\x1a\x07\x00"
    out += block(0x73, 0, b"\x00" * 6)
    for name, data in entries:
        raw = name.encode("cp932")
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 2, zlib.crc32(data),
                           0x21000000, 20, 0x30, len(raw), 0x20) + raw
        out += block(0x74, 0x8000, body, data)
    out += block(0x7B, 0x4000, b"")
    return out


def fixtures():
    # Other tools' archives.
    with zipfile.ZipFile(os.path.join(OUT, "foreign.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("日本語.txt", "日本語".encode("cp932"))
        z.writestr("dir/表.txt", b"hyo")
    write("cp932.zip", raw_zip([("表ソ.txt".encode("cp932"), b"sjis"),
                                ("sub\\能.txt".encode("cp932"), b"no")]))
    with tarfile.open(os.path.join(OUT, "foreign.tar.gz"), "w:gz",
                      format=tarfile.PAX_FORMAT) as t:
        for name, data in (("日本語.txt", b"pax"), ("d/e.txt", b"e")):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    for level in (0, 1, 2):
        write("level%d.lzh" % level, lzh(level, [("表ソ.txt", b"level"), ("sub\\能.txt", b"no")]))
    write("cp932.cab", cab([("表ソ.txt", b"cab"), ("sub\\予.txt", b"yo")]))
    write("cp932.rar", rar([("表ソ.txt", b"rar"), ("sub\\予.txt", b"yo")]))
    # Hostile archives.
    absolute = os.path.abspath(os.path.join(OUT, "abs_e.txt"))
    with zipfile.ZipFile(os.path.join(OUT, "evil.zip"), "w") as z:
        z.writestr("../e.txt", b"x")
        z.writestr("sub/../../e2.txt", b"x")
        z.writestr(zipfile.ZipInfo("..\\e3.txt"), b"x")
        z.writestr(zipfile.ZipInfo(absolute), b"x")
        z.writestr("fine.txt", b"fine")
    with tarfile.open(os.path.join(OUT, "evil.tar"), "w") as t:
        link = tarfile.TarInfo("out")
        link.type = tarfile.SYMTYPE
        link.linkname = "../../outside"
        t.addfile(link)
        hard = tarfile.TarInfo("hard")
        hard.type = tarfile.LNKTYPE
        hard.linkname = "../victim.txt"
        t.addfile(hard)
        up = tarfile.TarInfo("up")
        up.type = tarfile.SYMTYPE
        up.linkname = ".."
        t.addfile(up)
        through = tarfile.TarInfo("up/through.txt")
        through.size = 1
        t.addfile(through, io.BytesIO(b"x"))
        fifo = tarfile.TarInfo("fifo")
        fifo.type = tarfile.FIFOTYPE
        t.addfile(fifo)
        ok = tarfile.TarInfo("inside.txt")
        ok.size = 2
        t.addfile(ok, io.BytesIO(b"ok"))
        inlink = tarfile.TarInfo("inlink")
        inlink.type = tarfile.SYMTYPE
        inlink.linkname = "inside.txt"
        t.addfile(inlink)
    write("victim.txt", b"victim")
    with zipfile.ZipFile(os.path.join(OUT, "store.zip"), "w") as z:
        z.writestr("tavomi/HKEY_CURRENT_USER.reg", b"planted")
        z.writestr("other.txt", b"other")
    # No archives.
    write("notzip.zip", b"just text\r\n")
    write("p.dat", b"plain text, no archive\r\n")
    write("data.gca", b"GCA0 not really")
    with zipfile.ZipFile(os.path.join(OUT, "whole.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("a.txt", EVERY_BYTE)
    with open(os.path.join(OUT, "whole.zip"), "rb") as f:
        whole = f.read()
    write("cut.zip", whole[:len(whole) // 2])


if __name__ == "__main__":
    source_tree()
    fixtures()
