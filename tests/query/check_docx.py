"""Reads an award sheet .docx with python-docx and prints what a reader sees as JSON:
page margins, the paragraphs before the table with their run formats, every table cell with its
text, span and formats, and the pictures anchored after the table."""
import json
import sys

import docx
from lxml import etree
from docx.oxml.ns import qn


def run_format(run):
    rpr = run._r.rPr
    fonts = rpr.find(qn("w:rFonts")) if rpr is not None else None
    lang = rpr.find(qn("w:lang")) if rpr is not None else None
    return {
        "text": run.text,
        "bold": run.bold,
        "italic": run.italic,
        "size": run.font.size.pt if run.font.size is not None else None,
        "eastAsia": fonts.get(qn("w:eastAsia")) if fonts is not None else None,
        "ascii": fonts.get(qn("w:ascii")) if fonts is not None else None,
        "lang": lang.get(qn("w:eastAsia")) if lang is not None else None,
    }


def paragraph(p):
    jc = p._p.pPr.find(qn("w:jc")) if p._p.pPr is not None else None
    return {
        "text": p.text,
        "align": jc.get(qn("w:val")) if jc is not None else None,
        "runs": [run_format(r) for r in p.runs],
    }


def main(path):
    d = docx.Document(path)
    s = d.sections[0]
    out = {
        "margins": [s.left_margin.pt, s.right_margin.pt, s.top_margin.pt, s.bottom_margin.pt],
        "paragraphs": [paragraph(p) for p in d.paragraphs],
        "tables": len(d.tables),
        "cells": [],
        "anchors": [],
        "inline": len(d.inline_shapes),
        "bodyOrder": [child.tag.split("}")[1] for child in d.element.body],
    }
    t = d.tables[0]
    for tr in t._tbl.tr_lst:
        row = []
        for tc in tr.tc_lst:
            tcpr = tc.tcPr
            span = tcpr.find(qn("w:gridSpan")) if tcpr is not None else None
            valign = tcpr.find(qn("w:vAlign")) if tcpr is not None else None
            cell = docx.table._Cell(tc, t)
            row.append({
                "text": cell.text,
                "span": int(span.get(qn("w:val"))) if span is not None else 1,
                "vAlign": valign.get(qn("w:val")) if valign is not None else None,
                "paragraphs": [paragraph(p) for p in cell.paragraphs],
            })
        out["cells"].append(row)
    for anchor in d.element.body.iter(qn("wp:anchor")):
        extent = anchor.find(qn("wp:extent"))
        offset_v = anchor.find(qn("wp:positionV")).find(qn("wp:posOffset"))
        blip = next(anchor.iter(qn("a:blip")))
        part = d.part.related_parts[blip.get(qn("r:embed"))]
        out["anchors"].append({
            "cx": int(extent.get("cx")),
            "cy": int(extent.get("cy")),
            "offsetY": int(offset_v.text),
            "contentType": part.content_type,
            "bytes": part.blob.hex(),
        })
    # The font table: name -> [altName, charset].
    out["fontTable"] = {}
    for rel in d.part.rels.values():
        if rel.reltype.endswith("/fontTable"):
            root = etree.fromstring(rel.target_part.blob)
            for f in root.iter(qn("w:font")):
                alt = f.find(qn("w:altName"))
                cs = f.find(qn("w:charset"))
                out["fontTable"][f.get(qn("w:name"))] = [
                    alt.get(qn("w:val")) if alt is not None else None,
                    cs.get(qn("w:val")) if cs is not None else None]
    styles = d.styles.element.find(qn("w:docDefaults"))
    lang = next(styles.iter(qn("w:lang")), None) if styles is not None else None
    out["defaultLang"] = lang.get(qn("w:eastAsia")) if lang is not None else None
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
