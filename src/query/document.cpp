/*
 * Builds a .docx package for one award sheet by hand. Small string builders produce runs, centred
 * paragraphs, cells, rows and the four-column table, and DocumentXml joins them into
 * word/document.xml, while the other functions supply the package's fixed parts. Write builds
 * every part in memory, zips them with libzip into a temporary file beside the target and renames
 * that file into place. When the sheet's picture bytes decode, the picture is either kept or
 * converted to PNG, sized from its own resolution and then shrunk by FittedPictureEmu to the room
 * left on the page. The Id "rIdPicture" ties the relationship written by DocumentRels to the
 * drawing written by Picture.
 */
#include "document.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <zip.h>

#include <algorithm>
#include <vector>

namespace AwardDocument {

namespace {

// The WordprocessingML namespace, substituted for %1 in Styles, FontTable and Settings;
// DocumentXml writes it out itself.
const char* const kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Text width of an A4 page with 60 pt (1200 twips) margins, split over the four columns.
constexpr int kPageWidth = 11906;
// A4 in twips (1/20 pt); DocumentXml writes these into the section's page size and margins, and
// FittedPictureEmu uses the same figures to estimate the room left for the picture.
constexpr int kPageHeight = 16838;
constexpr int kMargin = 1200;
// (11906 − 2 × 1200) / 4 = 9506 / 4, truncated to 2376 twips per column; the table grid, every
// cell width and the line estimates all rest on this value.
constexpr int kColumnWidth = (kPageWidth - 2 * kMargin) / 4;

// Format of a run or of a paragraph mark; halfPoints counts half points, so 20 is 10 pt and 40 is
// 20 pt.
struct RunFormat {
    QString font;
    int halfPoints = 20;
    bool bold = false;
    bool italic = false;
};

// Bold and italic are always written, either on or as an explicit val="0", so a run never inherits
// either from a style; the one face is set for ASCII, high ANSI and East Asian text alike.
QString RunProperties(const RunFormat& f) {
    QString x = QStringLiteral(
                    "<w:rPr><w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:eastAsia=\"%1\" w:hint=\"eastAsia\"/>")
                    .arg(f.font);
    x += f.bold ? QStringLiteral("<w:b/><w:bCs/>") : QStringLiteral("<w:b w:val=\"0\"/><w:bCs w:val=\"0\"/>");
    x += f.italic ? QStringLiteral("<w:i/><w:iCs/>")
                  : QStringLiteral("<w:i w:val=\"0\"/><w:iCs w:val=\"0\"/>");
    x += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(f.halfPoints);
    // Marked Simplified Chinese, so that a word processor without the named face falls back on a
    // Simplified Chinese one (and not on Japanese glyph forms).
    x += QStringLiteral("<w:lang w:val=\"zh-CN\" w:eastAsia=\"zh-CN\"/></w:rPr>");
    return x;
}

// One run holding text; line ends become line breaks, tabs tab characters.
QString Run(const QString& text, const RunFormat& f) {
    // Text between breaks is collected in pending and written as one w:t only when a break, a tab
    // or the end arrives, so empty text gives a run with properties and no w:t.
    QString x = QStringLiteral("<w:r>") + RunProperties(f);
    QString pending;
    auto flush = [&] {
        if (!pending.isEmpty()) {
            x += QStringLiteral("<w:t xml:space=\"preserve\">") + XmlText(pending) + QStringLiteral("</w:t>");
            pending.clear();
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            flush();
            // A "\r\n" pair counts as one break, while a lone "\r" or "\n" gives one break each;
            // "a\r\nb" becomes a, w:br, b.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            x += QStringLiteral("<w:br/>");
        } else if (c == QLatin1Char('\t')) {
            flush();
            x += QStringLiteral("<w:tab/>");
        } else {
            pending += c;
        }
    }
    flush();
    return x + QStringLiteral("</w:r>");
}

// A centred paragraph; the paragraph mark carries the run format too.
QString Paragraph(const QString& runs, const RunFormat& markFormat) {
    // Every paragraph is centred; markFormat sizes the paragraph mark, which sets the height of a
    // paragraph with no runs, such as the empty line under the title.
    return QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/>") + RunProperties(markFormat) +
           QStringLiteral("</w:pPr>") + runs + QStringLiteral("</w:p>");
}

// Label cells are bold, Value cells italic and Plain cells neither; all use 宋体 at 10 pt.
enum class CellKind { Label, Value, Plain };

QString Cell(const QString& text, CellKind kind, int span) {
    RunFormat f{QStringLiteral("宋体"), 20, kind == CellKind::Label, kind == CellKind::Value};
    // A cell is span columns wide, e.g. 3 × 2376 = 7128 twips for a value beside one label;
    // gridSpan is written only for spans above one.
    QString x = QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/>").arg(kColumnWidth * span);
    if (span > 1) x += QStringLiteral("<w:gridSpan w:val=\"%1\"/>").arg(span);
    x += QStringLiteral("<w:vAlign w:val=\"center\"/></w:tcPr>");
    // An empty text gives a paragraph without a run, so the cell still holds a paragraph and keeps
    // a 10 pt line.
    x += Paragraph(text.isEmpty() ? QString() : Run(text, f), f);
    return x + QStringLiteral("</w:tc>");
}

QString Row(const QString& cells) {
    return QStringLiteral("<w:tr><w:trPr><w:jc w:val=\"center\"/></w:trPr>") + cells +
           QStringLiteral("</w:tr>");
}

// Values are looked up by field name and come out empty for a missing field; label text and field
// name are separate arguments, so a label can read differently from its key.
QString Table(const AwardSheet& s) {
    auto v = [&](const char* field) { return s.values.value(QString::fromUtf8(field)); };
    auto label = [](const char* text) { return Cell(QString::fromUtf8(text), CellKind::Label, 1); };
    auto value = [&](const char* field, int span = 1) { return Cell(v(field), CellKind::Value, span); };
    auto pair = [&](const char* l1, const char* f1, const char* l2, const char* f2) {
        return Row(label(l1) + value(f1) + label(l2) + value(f2));
    };

    // A fixed layout with single borders on every edge; the table's width is automatic and comes
    // from the grid columns written below.
    QString x = QStringLiteral(
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:jc w:val=\"center\"/><w:tblBorders>"
        "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
        "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
        "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
        "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
        "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
        "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
        "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"04A0\"/></w:tblPr><w:tblGrid>");
    // Four equal grid columns of kColumnWidth; the widths and spans of each row's cells must add
    // up to these four.
    for (int c = 0; c < 4; ++c) x += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(kColumnWidth);
    x += QStringLiteral("</w:tblGrid>");
    // Nine rows: the name, five label-value pairs, the personnel, the summary heading and the
    // summary. The name and personnel values span three columns, and the last two rows span all
    // four.
    x += Row(label("成果名称") + value("成果名称", 3));
    x += pair("成果分类", "成果分类", "项目分类", "项目分类");
    x += pair("项目起始时间 ", "起始时间", "项目终止时间", "终止时间");
    x += pair("奖励等级", "奖励等级", "奖励部门", "奖励部门");
    x += pair("获奖时间", "获奖时间", "奖金总额", "奖金总额");
    x += pair("鉴定时间", "鉴定时间", "鉴定单位", "鉴定单位");
    x += Row(label("项目人员") + value("项目人员", 3));
    x += Row(Cell(QStringLiteral("成 果 简 介"), CellKind::Label, 4));
    x += Row(Cell(s.summary, CellKind::Plain, 4));
    return x + QStringLiteral("</w:tbl>");
}

// The picture stands 6 pt under the table, so that it does not cover the table's bottom border.
constexpr int kPictureGap = 76200;  // EMU

// An anchored drawing placed at the column's left edge and kPictureGap below its paragraph, with
// text wrapped above and below. The extent and the shape size both take the EMU size, and r:embed
// names the rIdPicture relationship that DocumentRels adds.
QString Picture(const QSize& emu) {
    return QStringLiteral(
               "<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" "
               "simplePos=\"0\" relativeHeight=\"251658240\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" "
               "allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
               "<wp:positionH relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH>"
               "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>%3</wp:posOffset></wp:positionV>"
               "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
               "<wp:wrapTopAndBottom/><wp:docPr id=\"1\" name=\"成果照片\"/>"
               "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
               "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
               "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"成果照片\"/><pic:cNvPicPr/></pic:nvPicPr>"
               "<pic:blipFill><a:blip "
               "r:embed=\"rIdPicture\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
               "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
               "<a:prstGeom "
               "prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
               "</wp:anchor></w:drawing></w:r>")
        .arg(emu.width())
        .arg(emu.height())
        .arg(kPictureGap);
}

// The picture as a part of the package: the bytes as they are when the format is one that word
// processors take, otherwise converted to PNG. Size in EMU at the picture's own resolution.
struct PicturePart {
    // The picture bytes as stored in the package, their file extension and content type, and the
    // picture's own size in EMU.
    QByteArray bytes;
    QString extension, contentType;
    QSize emu;
};

// Fails on empty bytes or on bytes Qt cannot decode; Write then leaves the picture out of the
// package altogether.
bool MakePicturePart(const QByteArray& data, PicturePart* part) {
    if (data.isEmpty()) return false;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader recognises the format from the bytes themselves, so a file name's extension plays
    // no part.
    const QByteArray format = reader.format().toLower();
    QImage image = reader.read();
    if (image.isNull()) return false;

    // Formats stored unchanged, each with the extension and content type it is stored under; "jpg"
    // and "jpeg" both map to jpeg.
    static const QMap<QByteArray, QPair<QString, QString>> kept = {
        {"png", {QStringLiteral("png"), QStringLiteral("image/png")}},
        {"jpeg", {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}},
        {"jpg", {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}},
        {"gif", {QStringLiteral("gif"), QStringLiteral("image/gif")}},
        {"bmp", {QStringLiteral("bmp"), QStringLiteral("image/bmp")}},
    };
    if (kept.contains(format)) {
        part->bytes = data;
        part->extension = kept[format].first;
        part->contentType = kept[format].second;
    } else {
        // Any other readable format is re-encoded from the decoded image as PNG into part->bytes.
        QBuffer png(&part->bytes);
        png.open(QIODevice::WriteOnly);
        image.save(&png, "PNG");
        part->extension = QStringLiteral("png");
        part->contentType = QStringLiteral("image/png");
    }
    // The picture's own size: pixels at its stated resolution, 96 dpi when it states none.
    auto dpi = [](int dotsPerMeter) {
        const double d = qRound(dotsPerMeter * 0.0254);  // files keep dots per metre: 3780 is 96 dpi
        // A resolution outside 10 to 4800 dpi, such as 0 from a file that states none, is taken as
        // 96.
        return d >= 10 && d <= 4800 ? d : 96.0;
    };
    // There are 914400 EMU per inch, so a 960 × 720 picture at 96 dpi measures 9144000 × 6858000
    // EMU, or ten by seven and a half inches.
    const double emuPerInch = 914400.0;
    part->emu = QSize(qRound64(image.width() * emuPerInch / dpi(image.dotsPerMeterX())),
                      qRound64(image.height() * emuPerInch / dpi(image.dotsPerMeterY())));
    return true;
}

// The Default entry for the picture's extension gives the media part its type, so it is added only
// when there is a picture; each XML part that Write stores has an Override.
QByteArray ContentTypes(const PicturePart* picture) {
    QString x = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
    if (picture)
        x += QStringLiteral("<Default Extension=\"%1\" ContentType=\"%2\"/>")
                 .arg(picture->extension, picture->contentType);
    x += QStringLiteral(
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "<Override PartName=\"/word/fontTable.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml\"/>"
        "<Override PartName=\"/word/settings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "</Types>");
    return x.toUtf8();
}

// The package root's relationships: rId1 for the main document and rId2 for the core properties.
QByteArray PackageRels() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/>"
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
        "Target=\"docProps/core.xml\"/>"
        "</Relationships>");
}

// These Ids are the ones the other parts refer to. rIdPicture targets media/image1 with the same
// extension Write stores the picture under, so the two must agree.
QByteArray DocumentRels(const PicturePart* picture) {
    QString x = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdStyles\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>"
        "<Relationship Id=\"rIdSettings\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
        "Target=\"settings.xml\"/>"
        "<Relationship Id=\"rIdFonts\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable\" "
        "Target=\"fontTable.xml\"/>");
    if (picture)
        x += QStringLiteral(
                 "<Relationship Id=\"rIdPicture\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                 "Target=\"media/image1.%1\"/>")
                 .arg(picture->extension);
    x += QStringLiteral("</Relationships>");
    return x.toUtf8();
}

// The table style's 108-twip left and right cell margins are the 216 twips that FittedPictureEmu
// subtracts from each cell's width.
QByteArray Styles() {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<w:styles xmlns:w=\"%1\"><w:docDefaults><w:rPrDefault><w:rPr>"
               "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"宋体\" "
               "w:cs=\"Times New Roman\"/><w:kern w:val=\"2\"/><w:sz w:val=\"21\"/><w:szCs w:val=\"24\"/>"
               "<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
               "<w:pPrDefault/></w:docDefaults>"
               "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
               "<w:qFormat/><w:pPr><w:widowControl w:val=\"0\"/><w:jc w:val=\"both\"/></w:pPr></w:style>"
               "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
               "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority "
               "w:val=\"1\"/><w:semiHidden/></w:style>"
               "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal "
               "Table\"/>"
               "<w:semiHidden/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar>"
               "<w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
               "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
               "</w:tblCellMar></w:tblPr></w:style></w:styles>")
        .arg(QLatin1String(kMain))
        .toUtf8();
}

// The font table: the two Chinese faces with their usual alternative names and the GB2312
// character set, so that a word processor without them substitutes a Simplified Chinese face of
// the same kind (serif for 宋体, sans for 黑体). LibreOffice on Linux reads neither the alternative
// name nor the family: it asks fontconfig for the run's face name in the run's language, so there
// the zh-CN marks of the runs are what lead it to a Simplified Chinese face.
QByteArray FontTable() {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<w:fonts xmlns:w=\"%1\">"
               "<w:font w:name=\"宋体\"><w:altName w:val=\"SimSun\"/><w:panose1 w:val=\"02010600030101010101\"/>"
               "<w:charset w:val=\"86\"/><w:family w:val=\"roman\"/><w:pitch w:val=\"variable\"/></w:font>"
               "<w:font w:name=\"黑体\"><w:altName w:val=\"SimHei\"/><w:panose1 w:val=\"02010609060101010101\"/>"
               "<w:charset w:val=\"86\"/><w:family w:val=\"modern\"/><w:pitch w:val=\"fixed\"/></w:font>"
               "<w:font w:name=\"Times New Roman\"><w:panose1 w:val=\"02020603050405020304\"/>"
               "<w:charset w:val=\"00\"/><w:family w:val=\"roman\"/><w:pitch w:val=\"variable\"/></w:font>"
               "</w:fonts>")
        .arg(QLatin1String(kMain))
        .toUtf8();
}

// 100% zoom, a 420-twip default tab stop and compressed punctuation for East Asian text.
QByteArray Settings() {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<w:settings xmlns:w=\"%1\"><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"420\"/>"
               "<w:characterSpacingControl w:val=\"compressPunctuation\"/>"
               "<w:themeFontLang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/></w:settings>")
        .arg(QLatin1String(kMain))
        .toUtf8();
}

// The title is the sheet's name with the sheet suffix, escaped; the creation time is midnight UTC
// on the sheet's date, or on 2000-01-01 when that date is invalid.
QByteArray Core(const AwardSheet& s) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<cp:coreProperties "
               "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
               "<dc:title>%1</dc:title>"
               "<dcterms:created xsi:type=\"dcterms:W3CDTF\">%2T00:00:00Z</dcterms:created>"
               "</cp:coreProperties>")
        .arg(XmlText(s.name + QStringLiteral("获奖情况表")),
             (s.date.isValid() ? s.date : QDate(2000, 1, 1)).toString(QStringLiteral("yyyy-MM-dd")))
        .toUtf8();
}

}  // namespace

namespace {
// Lines a text takes in a cell of the given width (twips) at 10 pt: wide characters take 200
// twips, others 100; every line end starts a new line.
int LinesIn(const QString& text, int widthTwips) {
    // perLine counts narrow units: 2160 twips hold 21, so ten wide characters fit on a line and
    // the eleventh starts a second one (20 + 2 > 21).
    const int perLine = std::max(1, widthTwips / 100);
    int lines = 1, units = 0;
    // Counting code points keeps a character outside the BMP as one character instead of two
    // surrogates.
    for (char32_t u : QStringView(text).toUcs4()) {
        if (u == '\n') {
            ++lines;
            units = 0;
            continue;
        }
        // "\r" is skipped, so "\r\n" counts as a single line end.
        if (u == '\r') continue;
        // Code points from U+2E80 up count as wide and everything below as narrow.
        const int w = u >= 0x2E80 ? 2 : 1;
        if (units + w > perLine) {
            ++lines;
            units = 0;
        }
        units += w;
    }
    return lines;
}
}  // namespace

// Estimates in twips what stands above the picture and subtracts it from the page's text height.
// The estimate only holds while it uses the same page, margin and column figures as DocumentXml
// and Table.
QSize FittedPictureEmu(const AwardSheet& s, const QSize& ownEmu) {
    // A size with no area is returned unchanged.
    if (ownEmu.isEmpty()) return ownEmu;
    // 914400 EMU per inch divided by 1440 twips per inch.
    constexpr qint64 kEmuPerTwip = 635;
    constexpr int kLine = 312;  // a 10 pt line with its leading
    const int textWidth = kPageWidth - 2 * kMargin;
    // 2376 − 216 = 2160 twips of text in a one-column cell.
    const int cellText = kColumnWidth - 216;  // a cell less its side margins
    // What stands above the picture: the title (20 pt) and its empty line, the unit line, the
    // table's rows (the longest value of each row decides its height) and the summary.
    int used = 2 * 624 + kLine;
    auto v = [&](const char* field) { return s.values.value(QString::fromUtf8(field)); };
    // The name value spans three columns, so it has 3 × 2376 − 216 = 6912 twips of text.
    used += kLine * LinesIn(v("成果名称"), 3 * kColumnWidth - 216);
    const char* pairs[][2] = {{"成果分类", "项目分类"}, {"起始时间", "终止时间"}, {"奖励等级", "奖励部门"},
                              {"获奖时间", "奖金总额"}, {"鉴定时间", "鉴定单位"}};
    // Each pair row is as tall as its taller value.
    for (const auto& p : pairs) used += kLine * std::max(LinesIn(v(p[0]), cellText), LinesIn(v(p[1]), cellText));
    used += kLine * LinesIn(v("项目人员"), 3 * kColumnWidth - 216);
    used += kLine;  // 成 果 简 介
    // The summary spans all four columns.
    used += kLine * LinesIn(s.summary, 4 * kColumnWidth - 216);
    used += 2 * kLine;  // the paragraph that anchors the picture, and room to spare
    // 16838 − 2400 = 14438 twips of text height; maxW is the 9506-twip text width, which is
    // 6036310 EMU.
    const int textHeight = kPageHeight - 2 * kMargin;
    const qint64 maxW = qint64(textWidth) * kEmuPerTwip;
    // When the text fills the page the picture goes to the next one: it then has the whole page.
    const int room = textHeight - used >= 1440 ? textHeight - used : textHeight - 2 * kLine;
    const qint64 maxH = qint64(room) * kEmuPerTwip;
    if (ownEmu.width() <= maxW && ownEmu.height() <= maxH) return ownEmu;  // small pictures keep their size
    // Taking the smaller ratio keeps the proportions. A 12000000 × 6000000 EMU picture whose
    // height fits scales by about 0.503, to about 6036310 × 3018155.
    const double scale = std::min(double(maxW) / ownEmu.width(), double(maxH) / ownEmu.height());
    // Truncation plus the floor of 1 keeps both sides at least 1 EMU.
    return QSize(std::max(1, int(ownEmu.width() * scale)), std::max(1, int(ownEmu.height() * scale)));
}

QString DateText(const QDate& date) { return date.toString(QStringLiteral("yyyy年MM月dd日")); }

QString XmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // A high surrogate followed by a low one is a valid pair and is copied unchanged; only a
        // surrogate without its partner reaches the forbidden test below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        switch (u) {
            case '&':
                out += QStringLiteral("&amp;");
                continue;
            case '<':
                out += QStringLiteral("&lt;");
                continue;
            case '>':
                out += QStringLiteral("&gt;");
                continue;
            case '"':
                out += QStringLiteral("&quot;");
                continue;
            default:
                break;
        }
        // Tab, line feed and carriage return are the only control characters kept.
        const bool forbidden = (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || c.isSurrogate() ||
                               u == 0xFFFE || u == 0xFFFF;
        out += forbidden ? QChar(0xFFFD) : c;
    }
    return out;
}

// The body runs in this order: title, an empty title-sized line, the unit and date line, the
// table, the picture's anchor paragraph, then the section properties. FittedPictureEmu's estimate
// follows the same order, and the wp, a and pic namespaces are declared here for Picture's markup.
QByteArray DocumentXml(const AwardSheet& s, const QSize& pictureEmu) {
    const RunFormat title{QStringLiteral("黑体"), 40, true, false};
    const RunFormat line{QStringLiteral("宋体"), 20, false, false};
    QString x = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>");
    // Title line, one empty line, then the unit and date line.
    x += Paragraph(Run(s.name + QStringLiteral("获奖情况表"), title), title);
    x += Paragraph(QString(), title);
    // Thirty spaces separate the unit from the date within one run.
    const QString unitLine = QStringLiteral("获奖单位：") + s.unit + QString(30, QLatin1Char(' ')) +
                             QStringLiteral("制表日期：") + DateText(s.date);
    x += Paragraph(Run(unitLine, line), line);
    x += Table(s);
    // The paragraph after the table anchors the picture.
    x += Paragraph(pictureEmu.isEmpty() ? QString() : Picture(pictureEmu), line);
    // Page size and all four margins come from the same constants the column widths are derived
    // from.
    x += QStringLiteral(
             "<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"/><w:pgMar w:top=\"%3\" w:right=\"%3\" w:bottom=\"%3\" "
             "w:left=\"%3\" w:header=\"851\" w:footer=\"992\" "
             "w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
             .arg(kPageWidth)
             .arg(kPageHeight)
             .arg(kMargin);
    return x.toUtf8();
}

// Nothing reaches the disk until every part is built. After the temporary file exists, any failure
// leaves it to be removed, because temp keeps auto-removal until the rename succeeds.
bool Write(const AwardSheet& sheet, const QString& path, QString* error) {
    auto fail = [&](const QString& message) {
        if (error) *error = message;
        return false;
    };

    PicturePart picture;
    // A picture that does not decode is left out entirely: no content type, relationship or media
    // part is written for it.
    const bool hasPicture = MakePicturePart(sheet.picture, &picture);
    const PicturePart* pic = hasPicture ? &picture : nullptr;

    // Parts in package order; the byte arrays must live until the archive is closed.
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    parts.emplace_back("[Content_Types].xml", ContentTypes(pic));
    parts.emplace_back("_rels/.rels", PackageRels());
    // The picture's own size is fitted to the room on the page here.
    parts.emplace_back("word/document.xml",
                       DocumentXml(sheet, hasPicture ? FittedPictureEmu(sheet, picture.emu) : QSize()));
    parts.emplace_back("word/_rels/document.xml.rels", DocumentRels(pic));
    parts.emplace_back("word/styles.xml", Styles());
    parts.emplace_back("word/settings.xml", Settings());
    parts.emplace_back("word/fontTable.xml", FontTable());
    parts.emplace_back("docProps/core.xml", Core(sheet));
    // The name must match the Target in DocumentRels and the Default extension in ContentTypes.
    if (hasPicture) parts.emplace_back("word/media/image1." + picture.extension.toUtf8(), picture.bytes);

    const QFileInfo target(path);
    // The temporary file lies in the target's folder, so the final rename stays on one file
    // system; its name starts with a dot.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.quelvar-XXXXXX.docx.part"));
    if (!temp.open()) return fail(QStringLiteral("无法创建文件：") + temp.fileTemplate());
    const QString tempPath = temp.fileName();
    // Closed so that libzip can open it by name; ZIP_TRUNCATE then treats the existing empty file
    // as a new archive.
    temp.close();

    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(tempPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return fail(QStringLiteral("无法创建文件：") + tempPath);
    for (const auto& [name, data] : parts) {
        // With freep 0, libzip neither copies nor frees data.
        zip_source_t* src = zip_source_buffer(za, data.constData(), data.size(), 0);
        if (!src || zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // After a failed zip_file_add the source still belongs to the caller, so it is freed
            // here; zip_discard then drops the archive without writing it.
            if (src) zip_source_free(src);
            const QString message = QString::fromUtf8(zip_strerror(za));
            zip_discard(za);
            return fail(message);
        }
    }
    // zip_close writes the archive; when it fails the handle stays open, so its message is read
    // first and the handle is then discarded.
    if (zip_close(za) < 0) {
        const QString message = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        return fail(message);
    }
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(tempPath, path)) return fail(QStringLiteral("无法写入文件：") + path);
    // Auto-removal is switched off so that temp does nothing at the old name once the file has
    // moved.
    temp.setAutoRemove(false);
    return true;
}

QString NewDocumentPath(const QString& name) {
    // Characters that file systems refuse or treat specially are left out of the name.
    QString base = name;
    base.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f/\\\\:*?\"<>|]")));
    base = base.trimmed().left(40);
    while (base.startsWith(QLatin1Char('.'))) base.remove(0, 1);
    base += QStringLiteral("获奖情况表");
    const QDir dir(QDir::tempPath());
    QString candidate = dir.filePath(base + QStringLiteral(".docx"));
    // Numbers from 2 upward are tried until a name is free: 获奖情况表.docx, then 获奖情况表(2).docx, (3)
    // and so on.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = dir.filePath(base + QStringLiteral("(%1).docx").arg(n));
    return candidate;
}

}  // namespace AwardDocument
