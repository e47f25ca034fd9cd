// Renders an SVG picture into a PNG of a given size, at build time: the icon theme wants fixed sizes beside
// the scalable picture, and a PNG costs the program nothing to draw at start.
//
//   svgrender INPUT.svg OUTPUT.png [WIDTH [HEIGHT]]
//
// Without a size the picture is drawn at the size it gives itself.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

namespace {

int fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "svgrender: %s %s\n", what, qPrintable(detail));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing needs a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || args.size() > 5)
        return fail("usage:", QStringLiteral("svgrender INPUT.svg OUTPUT.png [WIDTH [HEIGHT]]"));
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

    QSaveFile out(args.at(2));
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit())
        return fail("cannot write", args.at(2));
    return 0;
}
