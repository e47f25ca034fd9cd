#include "Picture.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPalette>
#include <QResource>
#include <QSysInfo>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <optional>

// The artwork is compiled into this library; a static library's resources must be registered by hand.
static void registerArtwork()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(artwork);
        Q_INIT_RESOURCE(backgrounds);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Registered as soon as this library is part of a program, so windows that load a picture straight through
// Qt (QPixmap(":/images/user.png")) find it even before the frame has drawn anything.
const bool g_artworkRegistered = (registerArtwork(), true);

} // namespace

namespace {

bool isSvg(const QByteArray& head)
{
    return head.contains("<svg");
}

// The formats the build draws pictures into, which Qt reads itself; empty for any other.
QByteArray builtInFormat(const QByteArray& data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (data.startsWith("BM"))
        return "bmp";
    return {};
}

// The bitmap forms the build writes for the pictures the start shows: 32 bits per pixel, a negative height (rows
// top to bottom), the pixels on a four-byte boundary, and either
//   - a BITMAPINFOHEADER without compression and the fourth byte of each pixel 0xFF (an opaque picture), or
//   - a BITMAPV5HEADER whose bit fields are red 0x00FF0000, green 0x0000FF00, blue 0x000000FF and alpha
//     0xFF000000 (a picture with transparent pixels, its alpha not premultiplied).
// Their rows are the rows of a QImage::Format_RGB32 or Format_ARGB32 on a little-endian machine, so the image is
// made over the bytes where they lie: nothing is decoded and, for a picture compiled into the program, nothing
// is copied. `owner` holds the bytes of a picture read from a file, which the image then keeps. Nothing for any
// other bitmap, or one whose pixels are shorter than its header says: Qt's reader takes those.
std::optional<QImage> plainBitmap(QByteArrayView data, const QByteArray& owner)
{
    constexpr qsizetype InfoHeaderEnd = 14 + 40;
    constexpr qsizetype V5HeaderEnd = 14 + 124;
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || data.size() < InfoHeaderEnd || !data.startsWith("BM"))
        return std::nullopt;
    const char* at = data.data();
    const quint32 offset = qFromLittleEndian<quint32>(at + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(at + 14);
    const qint32 width = qFromLittleEndian<qint32>(at + 18);
    const qint32 height = qFromLittleEndian<qint32>(at + 22);
    const quint32 compression = qFromLittleEndian<quint32>(at + 30);
    const bool opaqueForm = headerSize == 40 && compression == 0;
    const bool alphaForm =
        headerSize == 124 && compression == 3 && data.size() >= V5HeaderEnd &&
        qFromLittleEndian<quint32>(at + 54) == 0x00FF0000 && qFromLittleEndian<quint32>(at + 58) == 0x0000FF00 &&
        qFromLittleEndian<quint32>(at + 62) == 0x000000FF && qFromLittleEndian<quint32>(at + 66) == 0xFF000000;
    if ((!opaqueForm && !alphaForm) || qFromLittleEndian<quint16>(at + 26) != 1 ||
        qFromLittleEndian<quint16>(at + 28) != 32 || width < 1 || width > 16384 || height >= 0 || height < -16384 ||
        offset < 14 + headerSize || offset % 4 != 0)
        return std::nullopt;
    const int rows = -height;
    const qsizetype rowBytes = qsizetype(width) * 4;
    if (data.size() - qsizetype(offset) < rowBytes * rows)
        return std::nullopt;
    const auto* pixels = reinterpret_cast<const uchar*>(at + offset);
    const auto* words = reinterpret_cast<const quint32*>(pixels);
    if (reinterpret_cast<quintptr>(pixels) % alignof(quint32) != 0)
        return std::nullopt;
    // A plain bitmap's fourth byte is no alpha to Qt's reader: only all 0xFF makes it the same picture. A
    // picture read where it lies (no owner) is the program's own, built with it and checked there to the last
    // byte (tst_frame): the start does not pass over the pixels of each, the main window's background included.
    if (opaqueForm && !owner.isNull() &&
        !std::all_of(words, words + qsizetype(width) * rows, [](quint32 word) { return word >> 24 == 0xFF; }))
        return std::nullopt;
    const QImage::Format format = alphaForm ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (owner.isNull())
        return QImage(pixels, width, rows, rowBytes, format);
    return QImage(
        pixels, width, rows, rowBytes, format, [](void* kept) { delete static_cast<QByteArray*>(kept); },
        new QByteArray(owner));
}

// A picture in a built-in format is read without guessing: a guess, even one given the format, has Qt load
// every image format plug-in (JPEG, GIF, ICO, ...) to ask each whether it knows the data.
QImage decode(const QByteArray& data)
{
    if (std::optional<QImage> image = plainBitmap(data, data))
        return *image;
    const QByteArray format = builtInFormat(data);
    if (format.isEmpty())
        return QImage::fromData(data);
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// Vector pictures are drawn by Qt's SVG image plug-in, so Qt SVG is loaded when the first one is drawn (the
// maximised backgrounds) and not with the program: what the start shows was drawn at build time.
QImage renderSvg(const QByteArray& data, const QSize& size)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, "svg");
    reader.setAutoDetectImageFormat(false);
    if (size.isValid())
        reader.setScaledSize(size);
    return reader.read();
}

QImage readPicture(const QString& name, const QSize& size)
{
    registerArtwork();
    QImage image;
    // A picture kept uncompressed in the program (the main window's background) is shown from there: it costs
    // neither a read nor a copy.
    const QResource resource(name);
    std::optional<QImage> inPlace;
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
        inPlace = plainBitmap(QByteArrayView(resource.data(), resource.size()), QByteArray());
    if (inPlace) {
        image = *inPlace;
    } else {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = file.readAll();
        if (isSvg(data.left(512)))
            return renderSvg(data, size);
        image = decode(data);
    }
    if (!image.isNull() && size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QImage loadPicture(const QString& name, const QSize& size)
{
    constexpr qsizetype kLargestCachedBytes = 256 * 1024;
    // A picture asked for again (an icon, the same picture in several windows) is drawn or decoded once per size.
    static QHash<QString, QImage> cache;
    const QString key =
        name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QImage image = readPicture(name, size);
    // Backgrounds are drawn once per window and then live in its palette: a second copy here would only
    // hold memory.
    if (image.sizeInBytes() > kLargestCachedBytes)
        return image;
    if (cache.size() > 64)
        cache.clear();
    cache.insert(key, image);
    return image;
}

namespace {

// Copies `count` straight-ARGB pixels, each of exactly `key` made fully transparent; `from` may be `to`.
void copyKeyed(const QRgb* from, QRgb* to, int count, QRgb key)
{
    for (int i = 0; i < count; ++i)
        to[i] = from[i] == key ? qRgba(0, 0, 0, 0) : from[i];
}

} // namespace

QImage keyOut(const QImage& image, QRgb key)
{
    // Compare in straight ARGB: a premultiplied format would turn the key into another value first.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        copyKeyed(line, line, out.width(), key);
    }
    return out;
}

namespace {

// The w x h rectangle at (x, 0) of a strip, keyed and premultiplied, made in one pass over its rows into the one
// image kept: the strips at start are read where they lie, so this is the only copy of a frame's pixels. What
// lies outside the strip is transparent, as QImage::copy leaves it.
QImage cutFrame(const QImage& strip, int x, int w, int h)
{
    const QImage source = strip.convertToFormat(QImage::Format_ARGB32); // shares the strip when it is already
    QImage frame(w, h, QImage::Format_ARGB32);
    frame.fill(0);
    const QRect inside = QRect(x, 0, w, h) & source.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y)) + inside.left();
        auto* to = reinterpret_cast<QRgb*>(frame.scanLine(y)) + (inside.left() - x);
        copyKeyed(from, to, inside.width(), MagentaKey);
    }
    frame.convertTo(QImage::Format_ARGB32_Premultiplied);
    return frame;
}

} // namespace

QPixmap stripFrame(const QString& name, int x, int w, int h)
{
    // Buttons show one frame of their strip at a time and switch frames on every hover. The frames shown so far
    // are kept, cut and keyed, in the pixmap's own format, so a pixmap shares its pixels with the kept frame; the
    // whole strips are not kept, and a strip is read again only for a frame not shown before.
    static QHash<QString, QImage> frames;
    const QString key = name + QLatin1Char('@') + QString::number(x) + QLatin1Char(',') + QString::number(w) +
                        QLatin1Char('x') + QString::number(h);
    auto it = frames.constFind(key);
    if (it == frames.constEnd()) {
        it = frames.insert(key, cutFrame(readPicture(name, QSize()), x, w, h));
    }
    return QPixmap::fromImage(*it);
}

namespace {

// What a picture is rather than what it is called: the resources give one picture several names (the child
// windows' background is ":settingBack" and ":/images/level2_bg.BMP").
QString pictureIdentity(const QString& name)
{
    const QResource resource(name);
    if (!resource.isValid() || !resource.data())
        return name;
    // By the pixels themselves: the same picture may be stored compressed under one name and not under another.
    const QByteArray unpacked =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size())
            : resource.uncompressedData();
    return QStringLiteral("%1:%2").arg(unpacked.size()).arg(qHash(unpacked), 0, 16);
}

} // namespace

QPixmap backgroundPixmap(const QString& name, const QSize& size)
{
    // Pixmaps share their pixels, so the views built over the same picture hold it once. A picture that no
    // window shows any more (the maximised one after a restore) is let go. What a picture is (its pixels'
    // digest) is worked out only when another picture of the same size is already shown: the first
    // background of the start then costs no pass over its pixels.
    struct Shown {
        QString name;
        QSize size;
        QPixmap pixmap;
        QString identity; // empty until needed
    };
    static QList<Shown> shown;
    shown.removeIf([](const Shown& entry) { return entry.pixmap.isDetached(); });
    for (const Shown& entry : std::as_const(shown)) {
        if (entry.name == name && entry.size == size)
            return entry.pixmap;
    }
    QString identity;
    for (Shown& entry : shown) {
        if (entry.size != size)
            continue;
        if (identity.isEmpty())
            identity = pictureIdentity(name);
        if (entry.identity.isEmpty())
            entry.identity = pictureIdentity(entry.name);
        if (entry.identity == identity)
            return entry.pixmap;
    }
    shown.append({name, size, QPixmap::fromImage(loadPicture(name, size)), identity});
    return shown.last().pixmap;
}

void setPictureBackground(QWidget* window, const QString& name, const QSize& size)
{
    QPalette palette = window->palette();
    // A pixmap brush: the background is painted from the brush's pixmap, and a brush made from an image
    // would keep a pixmap copy of it beside the image.
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(backgroundPixmap(name, size)));
    window->setPalette(palette);
}
