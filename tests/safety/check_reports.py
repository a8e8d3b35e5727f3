#!/usr/bin/python3
"""Reads a report back for the safety tests and prints what it holds as JSON.

  check_reports.py xlsx FILE   -> {"cells": [[row, col, value, data_type], ...], "formulas": n}
  check_reports.py docx FILE   -> {"parts": n, "bad_parts": [...], "texts": [...]}

Every XML part of the package must parse; python-docx / openpyxl must open the file.
"""
import json
import sys
import zipfile
import xml.dom.minidom


def parts_parse(path):
    bad = []
    n = 0
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if name.endswith(".xml") or name.endswith(".rels"):
                n += 1
                try:
                    xml.dom.minidom.parseString(z.read(name))
                except Exception as e:  # noqa: BLE001 - any parse failure is the finding
                    bad.append("%s: %s" % (name, e))
    return n, bad


def main():
    kind, path = sys.argv[1], sys.argv[2]
    n, bad = parts_parse(path)
    out = {"parts": n, "bad_parts": bad}
    if kind == "xlsx":
        import openpyxl
        formulas = 0
        with zipfile.ZipFile(path) as z:
            for name in z.namelist():
                if name.startswith("xl/worksheets/") and name.endswith(".xml"):
                    data = z.read(name).decode("utf-8")
                    formulas += data.count("<f>") + data.count("<f ")
        wb = openpyxl.load_workbook(path)
        ws = wb.worksheets[0]
        cells = []
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    cells.append([c.row, c.column, c.value if isinstance(c.value, str) else repr(c.value), c.data_type])
        out["cells"] = cells
        out["formulas"] = formulas
    else:
        import docx
        d = docx.Document(path)
        texts = [p.text for p in d.paragraphs]
        for t in d.tables:
            for r in t.rows:
                for c in r.cells:
                    texts.append(c.text)
        out["texts"] = texts
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
