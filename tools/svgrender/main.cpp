// Renders an SVG picture into a PNG (or PPM) of a given size, at build time: the icon theme wants fixed sizes
// beside the scalable picture, and a picture drawn in advance costs the program nothing to draw at start.
//
//   svgrender INPUT.svg OUTPUT.png|OUTPUT.ppm [WIDTH [HEIGHT]]
//
// Without a size the picture is drawn at the size it gives itself. PPM is for large opaque pictures: raw
// pixels, which the program's compressed resources hold about as small as a PNG and which decode in a
// fraction of the time; a picture with transparent pixels is refused for it.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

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

} // namespace

int main(int argc, char* argv[])
{
    // Drawing needs a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || args.size() > 5)
        return fail("usage:", QStringLiteral("svgrender INPUT.svg OUTPUT.png|OUTPUT.ppm [WIDTH [HEIGHT]]"));
    const QString output = args.at(2);
    const bool ppm = output.endsWith(QLatin1String(".ppm"), Qt::CaseInsensitive);
    if (!ppm && !output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return fail("output must end in .png or .ppm:", output);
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

    if (ppm && !opaque(image))
        return fail("has transparent pixels, which PPM cannot hold:", args.at(1));
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, ppm ? "PPM" : "PNG") || !out.commit())
        return fail("cannot write", output);
    return 0;
}
