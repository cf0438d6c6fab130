#!/usr/bin/env python3
"""Writes the EDID fixtures of the kedid tests, built byte by byte from the
VESA E-EDID layout, and seeds the EDID fuzzer's corpus with the same files.

    python3 tests/kedid/make-edid-fixtures.py

Every fixture starts from one well-formed 1920 x 1080 monitor block and changes
the one thing it is about. The expected decoded fields live in the table test
(EdidFixtureTests.cpp); `edid-decode` reads the same files for a cross-check.
"""
import os
import sys

HEADER = bytes([0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00])


def checksum(block):
    return (256 - sum(block[:127]) % 256) % 256


def seal(block):
    block[127] = checksum(block)
    return block


def manufacturer(letters):
    value = 0
    for letter in letters:
        value = (value << 5) | (ord(letter) - 0x40)
    return [value >> 8, value & 0xFF]


def detailed_timing(clock_khz, h_active, h_blank, v_active, v_blank, h_sync_offset, h_sync_width, v_sync_offset,
                    v_sync_width, h_size_mm, v_size_mm, flags):
    clock = clock_khz // 10
    return [
        clock & 0xFF, clock >> 8,
        h_active & 0xFF, h_blank & 0xFF, ((h_active >> 8) << 4) | (h_blank >> 8),
        v_active & 0xFF, v_blank & 0xFF, ((v_active >> 8) << 4) | (v_blank >> 8),
        h_sync_offset & 0xFF, h_sync_width & 0xFF,
        ((v_sync_offset & 15) << 4) | (v_sync_width & 15),
        ((h_sync_offset >> 8) << 6) | ((h_sync_width >> 8) << 4) | ((v_sync_offset >> 4) << 2) | (v_sync_width >> 4),
        h_size_mm & 0xFF, v_size_mm & 0xFF, ((h_size_mm >> 8) << 4) | (v_size_mm >> 8),
        0, 0, flags,
    ]


def descriptor(tag, payload, byte4=0):
    payload = list(payload)
    assert len(payload) == 13
    return [0, 0, 0, tag, byte4] + payload


def name_descriptor(name):
    text = list(name.encode("ascii")) + [0x0A]
    text += [0x20] * (13 - len(text))
    return descriptor(0xFC, text[:13])


def range_limits(v_min, v_max, h_min, h_max, clock_10mhz, offsets=0):
    # Rates above 255 are stored 255 lower, with their flag in byte 4.
    return descriptor(0xFD, [v_min, v_max, h_min, h_max, clock_10mhz, 0x00, 0x0A] + [0x20] * 6, offsets)


# 1920 x 1080 at 60 Hz, 148.5 MHz, 527 x 296 mm, digital separate sync.
PROGRESSIVE_1080 = detailed_timing(148500, 1920, 280, 1080, 45, 88, 44, 4, 5, 527, 296, 0x1E)
# 1920 x 1080 interlaced: two fields of 540 lines and 22.5 blanking lines each
# (the half line is implied by the interlace flag), 74.25 MHz, 60 fields a second.
INTERLACED_1080 = detailed_timing(74250, 1920, 280, 540, 22, 88, 44, 2, 5, 527, 296, 0x9E)


def base_block(name="FIXTURE", preferred=PROGRESSIVE_1080, limits=None, standard=None, version=(1, 4),
               extensions=0):
    block = bytearray(128)
    block[0:8] = HEADER
    block[8:10] = bytes(manufacturer("KVL"))
    block[10:12] = bytes([0x21, 0x43])          # product code 0x4321
    block[12:16] = bytes([0x78, 0x56, 0x34, 0x12])  # serial number
    block[16] = 12                               # week 12
    block[17] = 2024 - 1990                      # year 2024
    block[18], block[19] = version
    block[20] = 0xA5                             # digital input, 8 bits a colour
    block[21], block[22] = 53, 30                # image size in cm
    block[23] = 120                              # gamma 2.20
    block[24] = 0x07                             # sRGB default, preferred timing native, continuous rates
    block[25:35] = bytes([0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54])
    block[35:38] = bytes([0x21, 0x08, 0x00])     # 640 x 480, 800 x 600, 1024 x 768 at 60 Hz
    if standard is None:
        standard = [(0x81, 0x80), (0xD1, 0xC0)]  # 1280 x 1024 and 1920 x 1080 at 60 Hz
    standard = list(standard) + [(0x01, 0x01)] * (8 - len(standard))
    for i, (first, second) in enumerate(standard):
        block[38 + 2 * i] = first
        block[39 + 2 * i] = second
    if limits is None:
        limits = range_limits(56, 76, 30, 83, 17)
    block[54:72] = bytes(preferred)
    block[72:90] = bytes(limits)
    block[90:108] = bytes(name_descriptor(name))
    block[108:126] = bytes(descriptor(0x10, [0] * 13))
    block[126] = extensions
    return seal(block)


def extension_block(correct_checksum):
    # A CTA-861 extension without data blocks or timings; one filler byte
    # steers the checksum to the wanted value.
    block = bytearray(128)
    block[0], block[1], block[2], block[3] = 0x02, 0x03, 0x04, 0x00
    block[126] = 0
    block[126] = (checksum(block) - correct_checksum) % 256
    assert checksum(block) == correct_checksum
    block[127] = correct_checksum
    return block


def fixtures():
    out = {}
    out["range-offsets"] = base_block(
        name="RANGE OFFSETS",
        # Vertical 48 to 360 Hz and horizontal 30 to 400 kHz: both maximums
        # carry the +255 offset (byte 4 = 0x0A); pixel clock up to 1.2 GHz.
        limits=range_limits(48, 360 - 255, 30, 400 - 255, 120, offsets=0x0A))
    out["interlaced-1080i"] = base_block(name="INTERLACED", preferred=INTERLACED_1080)
    out["unused-standard-timings"] = base_block(
        name="STD UNUSED",
        # 01 00 and 00 xx are unused like 01 01; 81 80 and d1 c0 are real.
        standard=[(0x01, 0x00), (0x00, 0x00), (0x81, 0x80), (0x00, 0x40), (0x01, 0xC0), (0xD1, 0xC0)])
    broken = base_block(name="BAD CHECKSUM")
    broken[127] = (broken[127] + 1) % 256
    out["bad-base-checksum"] = broken
    base = base_block(name="BAD EXTENSION", extensions=1)
    extension = extension_block(0x89)
    extension[127] = 0xDC
    out["bad-extension-checksum"] = base + extension
    headless = base_block(name="NO HEADER")
    headless[0] = 0xFF
    headless[7] = 0xFF
    out["no-header"] = seal(headless)
    out["all-zero"] = bytearray(128)
    out["missing-extension"] = base_block(name="NO EXTENSION", extensions=1)
    out["truncated-extension"] = base_block(name="CUT EXTENSION", extensions=1) + extension_block(0x89)[:72]
    out["cut-384"] = base_block(name="THREE BLOCKS", extensions=2) + extension_block(0x89) + extension_block(0x42)
    out["truncated-base"] = base_block(name="CUT BASE")[:100]
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    targets = [os.path.join(here, "fixtures"),
               os.path.join(here, "..", "..", "fuzz", "corpus", "kedid_EdidFuzzer")]
    if len(sys.argv) > 1:
        targets = sys.argv[1:]
    for target in targets:
        os.makedirs(target, exist_ok=True)
        for name, data in fixtures().items():
            with open(os.path.join(target, name + ".bin"), "wb") as stream:
                stream.write(bytes(data))


if __name__ == "__main__":
    main()
