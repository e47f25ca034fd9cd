// Renders an SVG picture into a PNG of a given size, at build time: the icon theme wants fixed sizes beside
// the scalable picture, and a PNG costs the program nothing to draw at start.
//
//   svgrender INPUT.svg OUTPUT.png WIDTH [HEIGHT]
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
    if (args.size() < 4 || args.size() > 5)
        return fail("usage:", QStringLiteral("svgrender INPUT.svg OUTPUT.png WIDTH [HEIGHT]"));
    bool okWidth = false;
    bool okHeight = true;
    const int width = args.at(3).toInt(&okWidth);
    const int height = args.size() == 5 ? args.at(4).toInt(&okHeight) : width;
    if (!okWidth || !okHeight || width < 1 || height < 1 || width > 4096 || height > 4096)
        return fail("bad size", args.mid(3).join(QLatin1Char('x')));

    QSvgRenderer svg(args.at(1));
    if (!svg.isValid())
        return fail("cannot read", args.at(1));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();

    QSaveFile out(args.at(2));
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit())
        return fail("cannot write", args.at(2));
    return 0;
}
