#!/usr/bin/env python3
"""Reads a workbook back with openpyxl and prints what the export tests check,
as JSON: per sheet its name, size, a digest of every cell text, column widths
and the alignments and value types met."""
import hashlib
import json
import sys

import openpyxl


def describe(sheet):
    digest = hashlib.sha256()
    alignments = set()
    types = set()
    rows = []
    for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=sheet.max_column):
        texts = []
        for cell in row:
            if cell.value is None:
                texts.append("")
                continue
            texts.append(str(cell.value))
            types.add(type(cell.value).__name__)
            alignments.add(str(cell.alignment.horizontal))
        line = "\t".join(texts)
        digest.update((line + "\n").encode("utf-8"))
        rows.append(texts)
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
    }


def main():
    # Opened as a stream: openpyxl judges a file name by its extension, and the
    # export writes an .xlsx package under whatever name the user chose.
    with open(sys.argv[1], "rb") as stream:
        book = openpyxl.load_workbook(stream)
        print(json.dumps({"sheets": [describe(sheet) for sheet in book.worksheets]}, ensure_ascii=False))


if __name__ == "__main__":
    main()
