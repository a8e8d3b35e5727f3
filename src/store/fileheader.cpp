/*
 * Reads the first 100 bytes of an existing database file so that foreign and truncated files are
 * refused before SQLite opens them. The header must begin with the 16-byte SQLite magic, its
 * terminating zero included; otherwise the 15 bytes at offset 4 are compared with the two older
 * engine signatures to choose the message. A header that passes is checked for a file shorter than
 * the page count it records.
 */
#include "fileheader.h"

#include "engineerror.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace {

bool IsSqliteHeader(const QByteArray& h) {
    return h.size() >= 16 && h.startsWith(QByteArray("SQLite format 3\0", 16));
}

// Assembles a big-endian integer of 1 to 4 bytes starting at offset at; the caller keeps at +
// bytes within h.
quint32 BigEndian(const QByteArray& h, int at, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | quint8(h[at + i]);
    return v;
}

}  // namespace

void CheckDatabaseFileHeader(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) ThrowEngineError(EngineErr::CannotOpen, QDir::toNativeSeparators(path));
    const QByteArray header = f.read(100);
    const qint64 size = f.size();
    f.close();
    if (header.size() < 100 || !IsSqliteHeader(header)) {
        // Files of the older desktop database engine, in both of its generations.
        const QByteArray magic = header.mid(4, 15);
        if (magic == "Standard Jet DB" || magic == "Standard ACE DB")
            ThrowEngineError(EngineErr::UnrecognizedFormat,
                             QStringLiteral("这是旧式桌面数据库格式的文件，需先转换为本程序的格式"));
        ThrowEngineError(EngineErr::UnrecognizedFormat, QDir::toNativeSeparators(path));
    }
    // A file shorter than the page count its header records has lost its end.
    quint32 pageSize = BigEndian(header, 16, 2);
    // A stored page size of 1 stands for 65536, which the two-byte field cannot hold.
    if (pageSize == 1) pageSize = 65536;
    const quint32 pages = BigEndian(header, 28, 4);
    // The page count at offset 28 is trusted only when the change counter at 24 equals the
    // version-valid-for number at 92. The product is taken in 64 bits, since 65536 times a large
    // count overflows 32.
    if (pages > 0 && BigEndian(header, 24, 4) == BigEndian(header, 92, 4) && qint64(pageSize) * pages > size)
        ThrowEngineError(EngineErr::Corrupt, QStringLiteral("文件不完整"));
}
