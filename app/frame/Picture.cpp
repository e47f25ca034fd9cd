#include "Picture.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPalette>
#include <QResource>
#include <QWidget>

#include <optional>

// The artwork is compiled into this library; a static library's resources must be registered by hand.
static void registerArtwork()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(artwork);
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
    if (data.startsWith("P6"))
        return "ppm";
    return {};
}

// The PPM form the build writes for its backgrounds, "P6\n<width> <height>\n255\n" and then rows of RGB
// bytes, is taken as it stands: its rows are an RGB888 image already, which Qt converts for the screen in
// one pass, where its PPM reader would go pixel by pixel. Nothing for any other form (a comment, 16-bit
// samples), which Qt's reader takes; a null image when the rows are shorter than the header says.
std::optional<QImage> plainPpm(const QByteArray& data)
{
    const qsizetype sizeEnd = data.indexOf('\n', 3);
    const qsizetype depthEnd = sizeEnd < 0 ? -1 : data.indexOf('\n', sizeEnd + 1);
    if (!data.startsWith("P6\n") || depthEnd < 0 || data.sliced(sizeEnd + 1, depthEnd - sizeEnd - 1) != "255")
        return std::nullopt;
    const QList<QByteArray> size = data.sliced(3, sizeEnd - 3).split(' ');
    bool widthOk = false;
    bool heightOk = false;
    const int width = size.value(0).toInt(&widthOk);
    const int height = size.value(1).toInt(&heightOk);
    if (size.size() != 2 || !widthOk || !heightOk || width < 1 || height < 1 || width > 16384 || height > 16384)
        return std::nullopt;
    const qsizetype rows = depthEnd + 1;
    const qsizetype rowBytes = qsizetype(width) * 3;
    if (data.size() - rows < rowBytes * height)
        return QImage();
    const QImage view(reinterpret_cast<const uchar*>(data.constData() + rows), width, height, rowBytes,
                      QImage::Format_RGB888);
    return view.convertToFormat(QImage::Format_RGB32);
}

// A picture in a built-in format is read without guessing: a guess, even one given the format, has Qt load
// every image format plug-in (JPEG, GIF, ICO, ...) to ask each whether it knows the data.
QImage decode(const QByteArray& data)
{
    if (std::optional<QImage> image = plainPpm(data))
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
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (isSvg(data.left(512)))
        return renderSvg(data, size);
    QImage image = decode(data);
    if (!image.isNull() && size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QImage loadPicture(const QString& name, const QSize& size)
{
    constexpr qsizetype kLargestCachedBytes = 256 * 1024;
    // Buttons load their strip on every hover; drawing a vector picture once per size is enough.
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

QImage keyOut(const QImage& image, QRgb key)
{
    // Compare in straight ARGB: a premultiplied format would turn the key into another value first.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return out;
}

QPixmap stripFrame(const QString& name, int x, int w, int h)
{
    return QPixmap::fromImage(keyOut(loadPicture(name).copy(x, 0, w, h), MagentaKey));
}

namespace {

// What a picture is rather than what it is called: the resources give one picture several names (the child
// windows' background is ":settingBack" and ":/images/level2_bg.BMP").
QString pictureIdentity(const QString& name)
{
    const QResource resource(name);
    if (!resource.isValid() || !resource.data())
        return name;
    const QByteArrayView bytes(resource.data(), resource.size());
    return QStringLiteral("%1:%2").arg(resource.uncompressedSize()).arg(qHash(bytes), 0, 16);
}

} // namespace

QPixmap backgroundPixmap(const QString& name, const QSize& size)
{
    // Pixmaps share their pixels, so the views built over the same picture hold it once. A picture that no
    // window shows any more (the maximised one after a restore) is let go.
    static QHash<QString, QPixmap> shown;
    for (auto it = shown.begin(); it != shown.end();)
        it = it->isDetached() ? shown.erase(it) : std::next(it);
    const QString key = pictureIdentity(name) + QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
    auto it = shown.find(key);
    if (it == shown.end())
        it = shown.insert(key, QPixmap::fromImage(loadPicture(name, size)));
    return *it;
}

void setPictureBackground(QWidget* window, const QString& name, const QSize& size)
{
    QPalette palette = window->palette();
    // A pixmap brush: the background is painted from the brush's pixmap, and a brush made from an image
    // would keep a pixmap copy of it beside the image.
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(backgroundPixmap(name, size)));
    window->setPalette(palette);
}
