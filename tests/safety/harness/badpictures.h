// Picture files that must not become photos: a decompression bomb, a truncated JPEG, an empty file,
// text with a picture's name, a 200 MB file (sparse), a FIFO, a folder. Shared by the photo test and
// its benchmark.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace BadPictures {

struct Entry {
    QString tag;
    QString path;
    bool good = false;  // a real, small picture: accepted
};

// A PNG whose header declares width x height (RGB), with a small compressed body; with whole, the
// body holds every row (all black), so the file is a complete picture that compresses a thousandfold.
QByteArray PngDeclaring(int width, int height, bool whole = false);
// A real JPEG of w x h (noise).
QByteArray Jpeg(int w, int h);

// Creates every case in folder and returns them (the good control picture last).
QList<Entry> Make(const QString& folder);

}  // namespace BadPictures
