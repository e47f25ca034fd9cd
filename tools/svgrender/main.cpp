// Renders an SVG picture into a PNG (or BMP) of a given size, at build time: the icon theme wants fixed sizes
// beside the scalable picture, and a picture drawn in advance costs the program nothing to draw at start.
//
//   svgrender INPUT.svg OUTPUT.png|OUTPUT.bmp [WIDTH [HEIGHT]]
//
// Without a size the picture is drawn at the size it gives itself. BMP is for pictures kept uncompressed in the
// program, which shows them without decoding them: a top-down 32-bit bitmap whose rows are the rows of a QImage
// as they stand. An opaque picture gets the plain header and its pixels at offset 56 (QImage::Format_RGB32); one
// with transparent pixels gets the version 5 header, whose bit fields name the fourth byte of each pixel as its
// alpha, and its pixels at offset 140 (QImage::Format_ARGB32). Any BMP reader, Qt's included, reads both.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

int fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "svgrender: %s %s\n", what, qPrintable(detail));
    return 1;
}

bool opaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
            return false;
    }
    return true;
}

// BITMAPFILEHEADER (14 bytes), then BITMAPINFOHEADER (40 bytes) and two bytes of padding for an opaque picture,
// or BITMAPV5HEADER (124 bytes) and two bytes of padding for one with alpha: the pixels start on a four-byte
// boundary either way. A negative height marks the rows as stored top to bottom.
QByteArray topDownBitmap(const QImage& picture, bool withAlpha)
{
    const int headerSize = withAlpha ? 124 : 40;
    const int pixelOffset = 14 + headerSize + 2;
    const QImage image = picture.convertToFormat(withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    QByteArray bytes(pixelOffset + rowBytes * image.height(), '\0');
    char* at = bytes.data();
    at[0] = 'B';
    at[1] = 'M';
    qToLittleEndian<quint32>(quint32(bytes.size()), at + 2);
    qToLittleEndian<quint32>(quint32(pixelOffset), at + 10);
    qToLittleEndian<quint32>(quint32(headerSize), at + 14);
    qToLittleEndian<qint32>(image.width(), at + 18);
    qToLittleEndian<qint32>(-image.height(), at + 22);
    qToLittleEndian<quint16>(1, at + 26);                 // planes
    qToLittleEndian<quint16>(32, at + 28);                // bits per pixel
    qToLittleEndian<quint32>(withAlpha ? 3 : 0, at + 30); // BI_BITFIELDS, or BI_RGB: no compression
    qToLittleEndian<quint32>(quint32(rowBytes * image.height()), at + 34);
    qToLittleEndian<qint32>(2835, at + 38); // 72 dpi
    qToLittleEndian<qint32>(2835, at + 42);
    if (withAlpha) {
        qToLittleEndian<quint32>(0x00FF0000, at + 54); // red, green, blue and alpha masks
        qToLittleEndian<quint32>(0x0000FF00, at + 58);
        qToLittleEndian<quint32>(0x000000FF, at + 62);
        qToLittleEndian<quint32>(0xFF000000, at + 66);
        qToLittleEndian<quint32>(0x73524742, at + 70); // LCS_sRGB
        qToLittleEndian<quint32>(4, at + 122);         // LCS_GM_IMAGES
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        char* row = at + pixelOffset + rowBytes * y;
        for (int x = 0; x < image.width(); ++x)
            qToLittleEndian<quint32>(line[x], row + 4 * x); // blue, green, red, alpha (0xFF when opaque)
    }
    return bytes;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing needs a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || args.size() > 5)
        return fail("usage:", QStringLiteral("svgrender INPUT.svg OUTPUT.png|OUTPUT.bmp [WIDTH [HEIGHT]]"));
    const QString output = args.at(2);
    const bool bmp = output.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
    if (!bmp && !output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return fail("output must end in .png or .bmp:", output);
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid())
        return fail("cannot read", args.at(1));
    bool okWidth = true;
    bool okHeight = true;
    const int width = args.size() > 3 ? args.at(3).toInt(&okWidth) : svg.defaultSize().width();
    const int height = args.size() == 5   ? args.at(4).toInt(&okHeight)
                       : args.size() == 4 ? width
                                          : svg.defaultSize().height();
    if (!okWidth || !okHeight || width < 1 || height < 1 || width > 4096 || height > 4096)
        return fail("bad size", args.size() > 3 ? args.mid(3).join(QLatin1Char('x'))
                                                : QStringLiteral("%1x%2").arg(width).arg(height));

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // As the program draws its vector pictures, so a pre-drawn one looks the same.
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, width, height));
    painter.end();

    QSaveFile out(output);
    const bool written = bmp ? out.open(QIODevice::WriteOnly) && out.write(topDownBitmap(image, !opaque(image))) > 0
                             : out.open(QIODevice::WriteOnly) && image.save(&out, "PNG");
    if (!written || !out.commit())
        return fail("cannot write", output);
    return 0;
}
