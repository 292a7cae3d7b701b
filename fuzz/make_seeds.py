#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets into fuzz/corpus/.

Each seed is a well-formed input of its target (a project file, version
answers of both generations, records and tables with valid markers and
checksums, answer streams), so the fuzzer starts from the shapes the meter and
the program really produce. Run it again after changing an input layout."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc32_words(data):
    crc = 0xFFFFFFFF
    for byte in data:
        for b in (0, 0, 0, byte):
            crc ^= b << 24
            for _ in range(8):
                crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def short_name(text, size):
    raw = text.encode("cp1251")[: size - 1]
    field = bytes([len(raw)]) + raw
    return field + bytes(size - len(field))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def project_file(columns):
    cols = len(columns)
    rows = len(columns[0])
    out = struct.pack("<ii", cols, rows)
    for column in columns:
        for cell in column:
            raw = cell.encode("cp1251")
            out += struct.pack("<i", len(raw)) + raw
    return out


def archive_record(number, value, low, high, stamp, material):
    return struct.pack("<ifff", number, value, low, high) + bytes(stamp) + bytes([material]) + bytes(5)


def old_material(power, low, high, ru, en):
    body = struct.pack("<fff", power, low, high) + short_name(ru, 15) + short_name(en, 15) + bytes(2)
    body += struct.pack("<H", 0xAAAA)
    return body + struct.pack("<H", crc16(body))


def new_material(coded, ru, en):
    body = bytes(4) + struct.pack("<f", coded) + short_name(ru, 27) + short_name(en, 27) + bytes(2)
    return body + struct.pack("<I", crc32_words(body))


def main():
    # Project files: the two-by-two example and a small archive of each generation.
    write("fuzz_project_file", "two-by-two.tl", project_file([["№", "1"], ["Time", ""]]))
    write("fuzz_project_file", "old-archive.tl", project_file([
        ["№", "1", "2"], ["Материал", "Кирпич", "Object 3"], ["Диапазон", "0.05 - 0.50", "0.10 - 2.00"],
        ["Значение", "0.1234", "1.5000"], ["Дата", "05.03.2017", "06.03.2017"], ["Время", "09:07:03", "23:59:59"]]))
    write("fuzz_project_file", "header-only.tl", project_file([["№"], ["Material"], ["Value"]]))

    # Version answers.
    write("fuzz_version", "new.bin", b"TLM-1.1 v3.0\x00 12.12.2016")
    write("fuzz_version", "old.bin", b"TLM-1.1 v2.1 11.12.2016")
    write("fuzz_version", "short.bin", b"12.2016")

    # Archive records: settings byte, generation, count, records.
    stamp = (3, 7, 9, 5, 3, 17)
    records = archive_record(1, 0.1234, 0.05, 0.5, stamp, 3) + archive_record(2, 1.5, 0.1, 2.0, (59, 59, 23, 31, 12, 99), 19)
    write("fuzz_archive_record", "old-ru-point.bin", bytes([0, 0, 2]) + records)
    write("fuzz_archive_record", "new-en-comma.bin", bytes([3, 1, 2]) + records)
    write("fuzz_archive_record", "bad-date.bin", bytes([1, 1, 1]) + archive_record(7, float("nan"), 0, 0, (61, 60, 25, 31, 2, 23), 25))

    # Material tables.
    old_table = b"".join(old_material(1.5 + k / 10, 0.05, 0.5 + k / 20, f"Материал {k + 1}", f"Material {k + 1}") for k in range(20))
    new_table = b"".join(new_material(0.9, f"Материал номер {k + 1}", "Expected value long name xx"[: 20 + k % 7]) for k in range(13))
    write("fuzz_material_records", "old-ru-comma.bin", bytes([2, 0]) + old_table)
    write("fuzz_material_records", "new-en-point.bin", bytes([1, 1]) + new_table)

    # Short names: field size flag, field, a name to write.
    write("fuzz_short_name", "old.bin", bytes([0]) + short_name("Кирпич", 15) + "Газобетон D500 плотный".encode("cp1251"))
    write("fuzz_short_name", "new-full.bin", bytes([1]) + short_name("x" * 26, 27) + b"abc\x00def")

    # Index blocks: generation, sealed flag, block.
    old_block = bytearray(8192)
    old_block[0:8] = b"\xff\xff\xff\xff\x0f\x00\x00\x00"
    write("fuzz_index_block", "old-sealed.bin", bytes([0, 1]) + bytes(old_block[:256]))
    write("fuzz_index_block", "new-open.bin", bytes([1, 0]) + b"\xff" * 500)

    # Answer streams: form byte, then per read a control byte and the bytes.
    def read(payload):
        return bytes([0]) + payload

    prefixed = bytes([1]) + read(struct.pack("<I", 28)) + read(records[:28])
    oversized = bytes([0x83]) + read(struct.pack("<I", 5000)) + read(bytes(range(28)))
    chunks = bytes([0x81])
    remaining = 16508
    while remaining > 0:
        n = min(2048, remaining)
        chunks += read(struct.pack("<I", n)) + read(bytes(n))
        remaining -= n
    failing = bytes([0x80, 0xF3]) + read(struct.pack("<I", 14)) + read(bytes(14)) + bytes([0xC8]) + bytes(14)
    write("fuzz_frames", "prefixed-record.bin", prefixed)
    write("fuzz_frames", "oversized-chunk.bin", oversized)
    write("fuzz_frames", "index-in-chunks.bin", chunks)
    write("fuzz_frames", "failed-then-short.bin", failing)

    # Material cells: settings byte, generation, column, keys.
    write("fuzz_material_cells", "old-range-comma.bin", bytes([2, 0, 2]) + b"0,05\r")
    write("fuzz_material_cells", "old-power-point.bin", bytes([0, 0, 4]) + b"3.700")
    write("fuzz_material_cells", "new-expected.bin", bytes([3, 1, 2]) + b"2,5\x08\x081,25")
    write("fuzz_material_cells", "name-cyrillic.bin",
          bytes([1, 1, 1]) + "Газобетон очень длинное имя материала".encode("utf-16-le"))


if __name__ == "__main__":
    main()
