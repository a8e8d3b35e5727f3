#!/usr/bin/python3
"""Reads a workbook the way a test wants to see it and prints it as JSON.

Output: {"sheets": [...names], "paperSize": n, "orientation": "landscape",
         "widths": {"A": w or null, ...},            # explicit column widths
         "colFontSizes": {"A": size, ...},           # the font size each column's style gives
         "cells": {"B5": {"v": text, "t": type, "font": name, "size": n, "bold": bool,
                          "border": [left, right, top, bottom], "h": horizontal alignment}}}
Only cells that hold a value or carry a border are listed. A number or date cell's "v" is the text
its number format shows; "fmt" is that format.
Print setup: "fitToPage", "fitToWidth", "fitToHeight", "printTitleRows", "footer" (centre text).
"""
import datetime
import json
import re
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def shown(cell):
    """The text a spreadsheet shows for the cell, for the formats the reports use."""
    v = cell.value
    fmt = cell.number_format
    if isinstance(v, (datetime.datetime, datetime.date)):
        if fmt.lower() == "yyyy-mm-dd":
            return v.strftime("%Y-%m-%d")
        return v.isoformat()
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        m = re.fullmatch(r"0(?:\.(0+))?", fmt)
        if m:
            return "%.*f" % (len(m.group(1) or ""), v)
        return repr(v)
    return v


def main(path):
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    out = {
        "sheets": wb.sheetnames,
        "paperSize": int(ws.page_setup.paperSize) if ws.page_setup.paperSize is not None else None,
        "orientation": ws.page_setup.orientation,
        "widths": {},
        "colFontSizes": {},
        "cells": {},
        "fitToPage": bool(ws.sheet_properties.pageSetUpPr is not None
                          and ws.sheet_properties.pageSetUpPr.fitToPage),
        "fitToWidth": ws.page_setup.fitToWidth,
        "fitToHeight": ws.page_setup.fitToHeight,
        "printTitleRows": ws.print_title_rows,
        "footer": ws.oddFooter.center.text,
    }
    for letter, dim in ws.column_dimensions.items():
        out["widths"][letter] = dim.width if dim.customWidth else None
        out["colFontSizes"][letter] = dim.font.sz if dim.font is not None else None
        # openpyxl groups equal neighbouring columns: spread the group over its letters
        if dim.min and dim.max and dim.max > dim.min and dim.max - dim.min < 64:
            for c in range(dim.min, dim.max + 1):
                out["widths"][get_column_letter(c)] = out["widths"][letter]
                out["colFontSizes"][get_column_letter(c)] = out["colFontSizes"][letter]
    for row in ws.iter_rows():
        for cell in row:
            b = cell.border
            border = [b.left.style, b.right.style, b.top.style, b.bottom.style]
            if cell.value is None and not any(border):
                continue
            out["cells"][cell.coordinate] = {
                "v": shown(cell),
                "fmt": cell.number_format,
                "t": cell.data_type,
                "font": cell.font.name,
                "size": cell.font.sz,
                "bold": bool(cell.font.b),
                "border": border,
                "h": cell.alignment.horizontal,
            }
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
