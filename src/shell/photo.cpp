#include "photo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace Photo {

QPixmap PlaceholderPicture() { return QPixmap(QStringLiteral(":/shell/placeholder.png")); }

QImage DecodePicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(256);  // MB; a guard for formats that do not tell their size first
    if (!reader.canRead()) return {};
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels) return {};
    return reader.read();
}

bool ReadPictureFile(const QString& path, QByteArray& bytes, QImage& image, QString& error) {
    bytes.clear();
    image = QImage();
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("找不到照片文件“%1”。").arg(shown);
        return false;
    }
    // Directories, pipes and devices are no picture files (reading a pipe could wait forever).
    if (!info.isFile()) {
        error = QStringLiteral("“%1”不是图片文件，不能作为照片。").arg(shown);
        return false;
    }
    const QString tooLarge = QStringLiteral("照片文件“%1”太大：照片文件不能超过 20 MB。").arg(shown);
    if (info.size() > MaxFileBytes) {
        error = tooLarge;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("无法读取照片文件“%1”：%2").arg(shown, file.errorString());
        return false;
    }
    bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        bytes.clear();
        error = tooLarge;
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("无法读取照片文件“%1”：%2").arg(shown, file.errorString());
        bytes.clear();
        return false;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels) {
        error = QStringLiteral("图片“%1”太大（%2×%3 像素）：照片不能超过 5000 万像素。")
                    .arg(shown)
                    .arg(size.width())
                    .arg(size.height());
        bytes.clear();
        return false;
    }
    // A JPEG cut short still decodes (the missing part comes out grey); a whole one ends with the
    // end-of-image marker FF D9, which cannot occur inside the compressed data.
    if (reader.format() == "jpeg" && !bytes.right(64).contains("\xFF\xD9")) {
        error = QStringLiteral("照片文件“%1”不完整（JPEG 图片被截断），未输入照片。").arg(shown);
        bytes.clear();
        return false;
    }
    image = DecodePicture(bytes);
    if (image.isNull()) {
        error = QStringLiteral(
                    "文件“%1”不是可以装入的图片，未输入照片。\r\n请选择 BMP、JPG、GIF 或 PNG 图片"
                    "（图元文件 WMF、EMF 不能显示）。")
                    .arg(shown);
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace Photo
