// Record photos: reading a picture file the user chose (with the size and pixel limits and the
// message that says why a file cannot be used), decoding stored photo bytes for display, and the
// placeholder shown for records without a photo.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace Photo {
// Photo files larger than this are refused.
inline constexpr qint64 MaxFileBytes = 20 * 1024 * 1024;
// Pictures with more pixels than this are refused before they are decoded.
inline constexpr qint64 MaxPixels = 50'000'000;

// A picture file read for a record: the file's bytes and the decoded image.
struct Picture {
    QByteArray bytes;
    QImage image;
};

// Reads a picture file: true with the file's bytes and decoded image, or false with an empty
// result and a message that says why the file cannot be used.
bool ReadPictureFile(const QString& path, QByteArray& bytes, QImage& image, QString& error);
// Decodes stored photo bytes for display (null for bytes that are not a usable picture).
QImage DecodePicture(const QByteArray& bytes);
// The placeholder picture shown for records without a photo (95x85).
QPixmap PlaceholderPicture();
}  // namespace Photo
