#!/usr/bin/env python3
"""Reads a workbook back with openpyxl and prints what the export tests check,
as JSON: per sheet its name, size, a digest of every cell as the spreadsheet
shows it, column widths, the alignments met, the value types of the first
row, and per column the value types and number formats met below the header
(the first sheet's first row; later sheets have none).

    read_workbook.py WORKBOOK [DECIMAL_SEPARATOR]
    read_workbook.py --cells WORKBOOK

--cells prints every cell instead, for comparing two workbooks cell by cell:
per sheet its name, column widths, and per row each cell's value type, value,
number format and alignment.

A number, date or time is shown through its own number format, as a
spreadsheet program shows it, with DECIMAL_SEPARATOR (default ".") as the
regional decimal separator; text is shown as it is."""
import datetime
import hashlib
import json
import re
import sys

import openpyxl
from openpyxl.utils import get_column_letter

DATE_TOKEN = re.compile(r'\\(.)|"([^"]*)"|(yyyy|yy|dd|d|mm|m|hh|h|ss|s)|(.)', re.IGNORECASE)


def date_tokens(number_format):
    """The format's parts: ("lit", text) or ("code", code), with "m" and "mm"
    after an hour or before a second told apart as minutes ("min")."""
    tokens = []
    for escaped, quoted, code, other in DATE_TOKEN.findall(number_format):
        if code:
            tokens.append(["code", code.lower()])
        else:
            tokens.append(["lit", escaped or quoted or other])
    codes = [t for t in tokens if t[0] == "code"]
    for i, token in enumerate(codes):
        if token[1] in ("m", "mm"):
            before = codes[i - 1][1] if i > 0 else ""
            after = codes[i + 1][1] if i + 1 < len(codes) else ""
            if before in ("h", "hh") or after in ("s", "ss"):
                token[1] = "min" + token[1]
    return tokens


def show_date_time(value, number_format):
    if isinstance(value, datetime.time):
        value = datetime.datetime.combine(datetime.date(1899, 12, 30), value)
    # A spreadsheet shows the nearest whole second.
    value = (value + datetime.timedelta(microseconds=500000)).replace(microsecond=0)
    fields = {"yyyy": "%04d" % value.year, "yy": "%02d" % (value.year % 100),
              "dd": "%02d" % value.day, "d": str(value.day),
              "mm": "%02d" % value.month, "m": str(value.month),
              "hh": "%02d" % value.hour, "h": str(value.hour),
              "minmm": "%02d" % value.minute, "minm": str(value.minute),
              "ss": "%02d" % value.second, "s": str(value.second)}
    return "".join(fields[text] if kind == "code" else text for kind, text in date_tokens(number_format))


def show_number(value, number_format, separator):
    if number_format == "General":
        return str(value)
    match = re.fullmatch(r"0(?:\.(0+))?", number_format)
    if not match:
        raise ValueError("number format the tests do not expect: %r" % number_format)
    decimals = len(match.group(1) or "")
    return ("%.*f" % (decimals, value)).replace(".", separator)


def shown(cell, separator):
    value = cell.value
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return show_date_time(value, cell.number_format)
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return show_number(value, cell.number_format, separator)
    return str(value)


def describe(sheet, separator, has_header):
    digest = hashlib.sha256()
    alignments = set()
    types = set()
    columns = {}
    rows = []
    for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=sheet.max_column):
        texts = []
        for index, cell in enumerate(row):
            if cell.value is None:
                texts.append("")
                continue
            texts.append(shown(cell, separator))
            kind = type(cell.value).__name__
            types.add(kind)
            alignments.add(str(cell.alignment.horizontal))
            column = columns.setdefault(get_column_letter(index + 1), {"types": set(), "formats": set()})
            if cell.row > 1 or not has_header:
                column["types"].add(kind)
                column["formats"].add(cell.number_format)
        line = "\t".join(texts)
        digest.update((line + "\n").encode("utf-8"))
        rows.append(texts)
    header_types = sorted({type(cell.value).__name__ for cell in sheet[1] if cell.value is not None}) \
        if sheet.max_row >= 1 else []
    return {
        "name": sheet.title,
        "rows": sheet.max_row,
        "cols": sheet.max_column,
        "sha256": digest.hexdigest(),
        "first": rows[0] if rows else [],
        "last": rows[-1] if rows else [],
        "widths": {key: dim.width for key, dim in sheet.column_dimensions.items() if dim.customWidth},
        "alignments": sorted(alignments),
        "types": sorted(types),
        "header_types": header_types,
        "columns": {key: {"types": sorted(c["types"]), "formats": sorted(c["formats"])}
                    for key, c in columns.items()},
    }


def every_cell(sheet):
    rows = []
    for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=sheet.max_column):
        rows.append([[type(cell.value).__name__, str(cell.value), cell.number_format,
                      str(cell.alignment.horizontal)] for cell in row])
    return {
        "name": sheet.title,
        "widths": {key: dim.width for key, dim in sheet.column_dimensions.items() if dim.customWidth},
        "rows": rows,
    }


def main():
    if sys.argv[1] == "--cells":
        with open(sys.argv[2], "rb") as stream:
            book = openpyxl.load_workbook(stream)
            print(json.dumps({"sheets": [every_cell(sheet) for sheet in book.worksheets]}, ensure_ascii=False))
        return
    separator = sys.argv[2] if len(sys.argv) > 2 else "."
    # Opened as a stream: openpyxl judges a file name by its extension, and the
    # export writes an .xlsx package under whatever name the user chose.
    with open(sys.argv[1], "rb") as stream:
        book = openpyxl.load_workbook(stream)
        print(json.dumps({"sheets": [describe(sheet, separator, index == 0) for index, sheet in enumerate(book.worksheets)]}, ensure_ascii=False))


if __name__ == "__main__":
    main()
