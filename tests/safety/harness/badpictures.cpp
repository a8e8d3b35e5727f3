/*
 * Writes into a folder a set of files that carry picture names but are not usable pictures, plus
 * one real JPEG as the control, and returns them as a list. Make adds an Entry for each case
 * through its add lambda and writes bytes built by PngDeclaring or Jpeg, while Chunk and Crc32
 * assemble the PNG pieces. The sparse file and the FIFO each need a system call, and each is left
 * out of the list when its call fails.
 */
#include "badpictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace BadPictures {

namespace {

// Table-driven checksum: the 256-entry table is filled on the first call and kept in statics, and
// the register starts at all ones and is inverted at the end, as the CRC in each PNG chunk
// requires.
quint32 Crc32(const QByteArray& data) {
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    quint32 c = 0xffffffffu;
    for (char ch : data) c = table[(c ^ static_cast<quint8>(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// One PNG chunk: the data's length as four big-endian bytes, the four-byte type, the data, then
// the CRC over type and data. An empty IEND is therefore 12 bytes.
QByteArray Chunk(const char* type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(Crc32(body), crc.data());
    return out + crc;
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

}  // namespace

// Width and height fill the first eight header bytes; the last three header bytes stay zero.
QByteArray PngDeclaring(int width, int height, bool whole) {
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(width), ihdr.data());
    qToBigEndian<quint32>(static_cast<quint32>(height), ihdr.data() + 4);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // RGB
    // Rows of zeros compress to almost nothing: a megabyte of them is a thousand bytes.
    const qsizetype raw = whole ? qsizetype(height) * (qsizetype(width) * 3 + 1) : qsizetype(1) << 20;
    // qCompress puts the uncompressed size in four bytes ahead of the zlib stream, and mid(4)
    // drops them. Traced for a whole 30000 x 30000 picture: 30000 rows of 90001 bytes,
    // 2,700,030,000 zeros. Without whole it is 1 MiB, whatever size is declared.
    const QByteArray zlib = qCompress(QByteArray(raw, '\0'), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", zlib) + Chunk("IEND", {});
}

// A fixed seed makes the noise pixels the same on every run.
QByteArray Jpeg(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    quint32 x = 12345;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            img.setPixel(i, y, 0xff000000u | (x & 0xffffff));
        }
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return out;
}

QList<Entry> Make(const QString& folder) {
    QDir d(folder);
    QList<Entry> out;
    auto add = [&](const QString& tag, const QString& name) {
        out.append({tag, d.filePath(name), false});
        return d.filePath(name);
    };
    Write(add(QStringLiteral("decompression bomb 30000x30000 PNG"), QStringLiteral("bomb.png")),
          PngDeclaring(30000, 30000));
    const QByteArray jpeg = Jpeg(300, 300);
    // The first 60% of a 300 x 300 JPEG.
    Write(add(QStringLiteral("truncated JPEG"), QStringLiteral("cut.jpg")), jpeg.left(jpeg.size() * 6 / 10));
    Write(add(QStringLiteral("0-byte file"), QStringLiteral("empty.jpg")), {});
    Write(add(QStringLiteral("text renamed .jpg"), QStringLiteral("notes.jpg")),
          QStringLiteral("这不是图片，只是一段文字。\r\n").repeated(50).toUtf8());
    {
        // 200 MB that take no disk space: a real JPEG at the start, a hole after it.
        const QString big = add(QStringLiteral("200 MB picture (sparse)"), QStringLiteral("huge.jpg"));
        Write(big, jpeg);
        // truncate extends the file to 200 MiB without writing the rest.
        if (::truncate(QFile::encodeName(big).constData(), 200LL * 1024 * 1024) != 0) out.removeLast();
    }
    {
        const QString fifo = d.filePath(QStringLiteral("pipe.jpg"));
        // mkfifo fails on an existing path, so a pipe left from an earlier run is removed first.
        QFile::remove(fifo);
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0)
            out.append({QStringLiteral("FIFO"), fifo, false});
    }
    {
        const QString dir = add(QStringLiteral("folder named .jpg"), QStringLiteral("folder.jpg"));
        QDir().mkpath(dir);
    }
    // Listed, with nothing written at the path.
    add(QStringLiteral("missing file"), QStringLiteral("gone.jpg"));
    out.append({QStringLiteral("real JPEG (control)"), d.filePath(QStringLiteral("good.jpg")), true});
    Write(out.last().path, Jpeg(120, 90));
    return out;
}

}  // namespace BadPictures
