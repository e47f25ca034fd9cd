// Renders an SVG picture into a PNG (or BMP) of a given size, at build time: the icon theme wants fixed sizes
// beside the scalable picture, and a picture drawn in advance costs the program nothing to draw at start.
//
//   svgrender INPUT.svg OUTPUT.png|OUTPUT.bmp [WIDTH [HEIGHT]]
//
// Without a size the picture is drawn at the size it gives itself. BMP is for large opaque pictures kept
// uncompressed in the program: a top-down 32-bit bitmap whose pixels start at offset 56, so its rows are
// the rows of a QImage::Format_RGB32 as they stand and the program shows them without decoding them. Any
// BMP reader, Qt's included, reads it as well. A picture with transparent pixels is refused for it.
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

// BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER (40 bytes), then two bytes of padding so that the
// pixels start on a four-byte boundary; a negative height marks the rows as stored top to bottom.
QByteArray topDownBitmap(const QImage& picture)
{
    constexpr int PixelOffset = 56;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    QByteArray bytes(PixelOffset + rowBytes * image.height(), '\0');
    char* at = bytes.data();
    at[0] = 'B';
    at[1] = 'M';
    qToLittleEndian<quint32>(quint32(bytes.size()), at + 2);
    qToLittleEndian<quint32>(PixelOffset, at + 10);
    qToLittleEndian<quint32>(40, at + 14);
    qToLittleEndian<qint32>(image.width(), at + 18);
    qToLittleEndian<qint32>(-image.height(), at + 22);
    qToLittleEndian<quint16>(1, at + 26);  // planes
    qToLittleEndian<quint16>(32, at + 28); // bits per pixel
    qToLittleEndian<quint32>(0, at + 30);  // BI_RGB: no compression
    qToLittleEndian<quint32>(quint32(rowBytes * image.height()), at + 34);
    qToLittleEndian<qint32>(2835, at + 38); // 72 dpi
    qToLittleEndian<qint32>(2835, at + 42);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        char* row = at + PixelOffset + rowBytes * y;
        for (int x = 0; x < image.width(); ++x)
            qToLittleEndian<quint32>(line[x], row + 4 * x); // blue, green, red, 0xFF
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

    if (bmp && !opaque(image))
        return fail("has transparent pixels, which the opaque bitmap cannot hold:", args.at(1));
    QSaveFile out(output);
    const bool written = bmp ? out.open(QIODevice::WriteOnly) && out.write(topDownBitmap(image)) > 0
                             : out.open(QIODevice::WriteOnly) && image.save(&out, "PNG");
    if (!written || !out.commit())
        return fail("cannot write", output);
    return 0;
}
