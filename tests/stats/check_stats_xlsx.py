#!/usr/bin/python3
"""Reads a statistics workbook and prints what a test checks, as JSON.

Output: {"sheets": [...], "rows": [[cell values of each row, None for empty]...],
         "charts": [{"type": "barChart"|"pieChart", "grouping": "clustered"|"stacked"|null,
                     "series": n, "values": ["'信息统计'!$B$5:$B$9", ...], "labels": bool,
                     "majorUnit": step of the value axis or null}]}
The charts are read from the package's own chart parts (xl/charts/chart*.xml).
"""
import json
import re
import sys
import zipfile

import openpyxl


def charts(path):
    out = []
    with zipfile.ZipFile(path) as z:
        names = sorted(n for n in z.namelist() if re.match(r"xl/charts/chart\d+\.xml$", n))
        for n in names:
            xml = z.read(n).decode("utf-8")
            kind = "pieChart" if "<c:pieChart>" in xml else "barChart" if "<c:barChart>" in xml else None
            grouping = re.search(r'<c:grouping val="(\w+)"', xml)
            out.append({
                "type": kind,
                "grouping": grouping.group(1) if grouping else None,
                "series": xml.count("<c:ser>"),
                "values": re.findall(r"<c:val><c:numRef><c:f>([^<]*)</c:f>", xml),
                "labels": "<c:dLbls>" in xml,
                "majorUnit": float(unit.group(1)) if (unit := re.search(r'<c:majorUnit val="([^"]+)"', xml)) else None,
            })
    return out


def main(path):
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    rows = [[c for c in row] for row in ws.iter_rows(values_only=True)]
    json.dump({"sheets": wb.sheetnames, "rows": rows, "charts": charts(path)}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
