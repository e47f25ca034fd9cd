/*
 * Tests the frame code: magenta keying and strip cutting in artwork, picture loading from
 * resources and from hand-built BMP bytes, the d_label buttons' frames, tool tips, captions,
 * signals and accessibility, FramedWindow's layout and buttons, LinkLabel's drawing and mouse
 * handling, and the unableWidget form. Each test starts from init, which makes a fresh temporary
 * directory current, registers a default English AppSettings by address and resets the shared
 * maximise toggle. cleanup clears that registration and the tray-host override. Tests that edit
 * m_settings after init expect the code under test to read the settings through the registered
 * pointer.
 */
#include "AppSettings.h"
#include "FrameText.h"
#include "FramedWindow.h"
#include "LangTable.h"
#include "LinkLabel.h"
#include "Picture.h"
#include "WindowFrame.h"
#include "d_label.h"
#include "unableWidget.h"

#include <QAccessible>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QEnterEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QResource>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

// Qt Test fixture: each private slot is a test run by QTEST_MAIN, and a slot ending in _data
// supplies the rows that QFETCH reads in the test of the same name.
class tst_frame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyOutHidesExactlyTheKey_data();
    void keyOutHidesExactlyTheKey();
    void stripFrameCutsAndKeysAFrame();

    void artworkHasTheFrameGeometry_data();
    void artworkHasTheFrameGeometry();
    void navigationIconsKeepTheirPixels();
    void picturesLoadWhateverTheirSuffix();
    void windowsShareOneCopyOfABackground();
    void bitmapsReadAsQtReadsThem_data();
    void bitmapsReadAsQtReadsThem();
    void builtInBackgroundsAreShownWhereTheyLie_data();
    void builtInBackgroundsAreShownWhereTheyLie();
    void startPicturesAreReadWhereTheyLie_data();
    void startPicturesAreReadWhereTheyLie();
    void picturesReadWhereTheyLieAreOpaqueBitmaps();

    void buttonFramesFollowTheMouse_data();
    void buttonFramesFollowTheMouse();
    void toolTipFollowsTheLanguage_data();
    void toolTipFollowsTheLanguage();
    void connectCaptionMovesOnHoverAndPress();
    void captionedButtonsEmitTheirSignal_data();
    void captionedButtonsEmitTheirSignal();
    void maximiseToggleIsSharedByAllButtons();
    void buttonsAreNamedAndPressableForAssistiveTechnology_data();
    void buttonsAreNamedAndPressableForAssistiveTechnology();

    void childFrameLayout_data();
    void childFrameLayout();
    void childButtonsActOnTheTopWindow_data();
    void childButtonsActOnTheTopWindow();
    void backHidesOnlyTheChild();
    void frameTextsAreWhiteAtTheirSize_data();
    void frameTextsAreWhiteAtTheirSize();

    void linkWordsAreDrawnWhereRichTextDrawsThem_data();
    void linkWordsAreDrawnWhereRichTextDrawsThem();
    void linkAnswersOnItsWordsAlone_data();
    void linkAnswersOnItsWordsAlone();
    void webLinkOpensInTheBrowser();
    void linkIsPressableForAssistiveTechnology();

    void unableWidgetForm();

private:
    // Handed to the code under test by address in init, so tests change the language by assigning
    // LangID here.
    AppSettings m_settings;
    // Replaced by init before every test and made the current directory, so relative paths a test
    // writes land in a directory of their own.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Sends the enter event straight to the widget at local point (5, 5), so hover handling runs
// without a shown window or a real pointer.
void enter(QWidget* w)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(w, &event);
}

// Counterpart of enter: a bare Leave event sent straight to the widget.
void leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

// The label's current pixmap as ARGB32, so it compares equal to a keyed frame whatever format the
// pixmap holds internally.
QImage shown(const QLabel* label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// What a button should show: the w by h frame starting at column x of the picture's top edge, with
// magenta keyed out, built by the same loadPicture and keyOut the code uses.
QImage expectedFrame(const char* picture, int x, int w, int h)
{
    return keyOut(loadPicture(QLatin1String(picture)).copy(x, 0, w, h), MagentaKey);
}

} // namespace

void tst_frame::initTestCase()
{
    // The frame has no generated forms with by-name slots, but the veil does: a renamed widget must fail here.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("connectSlotsByName")));
}

void tst_frame::init()
{
    // The new directory is made before the old unique_ptr is released, and releasing it removes
    // the previous test's directory.
    m_dir = std::make_unique<QTemporaryDir>();
    // Tests that write files by relative path depend on this succeeding.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // Back to defaults, so a LangID or other change made by the previous test does not carry over.
    m_settings = AppSettings();
    m_settings.LangID = LangEnglish;
    // Registered by address, not by value: a later edit to m_settings is what the code sees.
    setAppSettings(&m_settings);
    // The toggle is shared by every maximise button, so it is reset here;
    // maximiseToggleIsSharedByAllButtons expects the first click after this to emit true.
    d_label::setMaximiseToggle(true);
}

void tst_frame::cleanup()
{
    // Cleared so nothing is left pointing at the fixture's settings once the test ends.
    setAppSettings(nullptr);
    // Undoes the override some tests set to 1 or 0, returning it to -1 for the next test.
    setTrayHostAvailableForTest(-1);
}

void tst_frame::keyOutHidesExactlyTheKey_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("transparent");
    // Only this exact colour, fully opaque, is keyed; the rows below each differ from it in one
    // channel or in alpha by a single step or more.
    QTest::newRow("opaque magenta is the key") << QRgb(0xFFFF00FF) << true;
    QTest::newRow("red one step off stays") << QRgb(0xFFFE00FF) << false;
    QTest::newRow("green one step off stays") << QRgb(0xFFFF01FF) << false;
    QTest::newRow("blue one step off stays") << QRgb(0xFFFF00FE) << false;
    // Same RGB as the key but alpha 0x80: keying requires alpha 0xFF as well, so this pixel must
    // come back unchanged.
    QTest::newRow("half-transparent magenta stays") << QRgb(0x80FF00FF) << false;
    QTest::newRow("black stays") << QRgb(0xFF000000) << false;
    QTest::newRow("white stays") << QRgb(0xFFFFFFFF) << false;
    QTest::newRow("artwork blue stays") << QRgb(0xFF2F7CF6) << false;
}

void tst_frame::keyOutHidesExactlyTheKey()
{
    QFETCH(QRgb, colour);
    QFETCH(bool, transparent);
    // Two pixels: the second is a fixed control colour, showing that keying one pixel leaves its
    // neighbour untouched.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, colour);
    image.setPixel(1, 0, 0xFF123456);
    const QImage keyed = keyOut(image, MagentaKey);
    // For the keyed pixel only alpha is checked, since its colour channels are not part of the
    // rule.
    if (transparent)
        QCOMPARE(qAlpha(keyed.pixel(0, 0)), 0);
    else
        QCOMPARE(keyed.pixel(0, 0), colour);
    QCOMPARE(keyed.pixel(1, 0), QRgb(0xFF123456));
}

// A bitmap strip with a magenta background, as old artwork has it: the frame keeps its picture and loses
// only the background.
void tst_frame::stripFrameCutsAndKeysAFrame()
{
    // A local directory rather than m_dir, removed when this test returns.
    QTemporaryDir dir;
    // Nine columns make three frames of width 3; RGB32 means only colour is saved. Column 4 row 1
    // is the middle frame's centre, column 5 its right edge, given a colour off the key by one
    // step in blue.
    QImage strip(9, 3, QImage::Format_RGB32);
    strip.fill(MagentaKey);
    strip.setPixel(4, 1, 0xFF00FF00);
    strip.setPixel(5, 1, 0xFFFF00FE);
    const QString path = dir.filePath(QStringLiteral("strip.png"));
    QVERIFY(strip.save(path));

    // Arguments are start column, width and height: starting at 3 picks the middle frame, so strip
    // pixel (4,1) appears at (1,1) and (5,1) at (2,1), while corners like (0,0) were magenta and
    // become transparent.
    const QImage frame = stripFrame(path, 3, 3, 3).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(frame.size(), QSize(3, 3));
    QCOMPARE(frame.pixel(1, 1), QRgb(0xFF00FF00));
    QCOMPARE(frame.pixel(2, 1), QRgb(0xFFFF00FE));
    QCOMPARE(qAlpha(frame.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(frame.pixel(2, 2)), 0);

    // A frame reaching past the strip's end is transparent there, as a copy of the strip would be.
    const QImage last = stripFrame(path, 5, 6, 3).toImage().convertToFormat(QImage::Format_ARGB32);
    // Starting at 5 with width 6 covers strip columns 5 to 10, but the strip ends at column 8, so
    // frame columns 4 and 5 lie beyond it and must read as 0 in every channel.
    QCOMPARE(last.size(), QSize(6, 3));
    QCOMPARE(last.pixel(0, 1), QRgb(0xFFFF00FE));
    for (int x = 4; x < 6; ++x)
        QCOMPARE(last.pixel(x, 1), QRgb(0));
}

void tst_frame::artworkHasTheFrameGeometry_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("atLeast");
    QTest::addColumn<int>("height");
    // One row for each strip kind from 0 up to d_label::Maximise, named after its picture.
    for (int kind = 0; kind <= d_label::Maximise; ++kind) {
        const d_label::Strip& s = d_label::strip(kind);
        // The picture must be wide enough to hold the third frame: x[2] plus one frame width, for
        // example 58 + 29 = 87 if x[2] were 58 and the width 29. The height must match exactly.
        QTest::newRow(s.picture) << QString::fromLatin1(s.picture) << QSize(s.x[2] + s.width, s.height) << s.height;
    }
    // Pictures that are not button strips; their height column is -1, so only the minimum size is
    // checked.
    const struct {
        const char* name;
        QSize size;
    } others[] = {
        {":mainWinBg", {800, 534}},
        {":mainMaxWinBg", {800, 534}},
        {":settingBack", {800, 534}},
        {":setMaxWinBg", {800, 534}},
        {":/images/level2_bg.BMP", {800, 534}},
        {":signalStatic", {30, 29}},
        {":disconnect", {80, 27}},
        {":logo", {32, 32}},
        {":logoP", {16, 16}},
        {":itemBg", {200, 40}},
        {":generalP", {16, 16}},
        {":internetP", {16, 16}},
        {":smsP", {16, 16}},
        {":networkP", {16, 16}},
        {":pinP", {16, 16}},
        {":downloadP", {16, 16}},
        {":/images/netconnected.jpg", {100, 60}},
    };
    for (const auto& other : others)
        QTest::newRow(other.name) << QString::fromLatin1(other.name) << other.size << -1;
}

void tst_frame::artworkHasTheFrameGeometry()
{
    QFETCH(QString, picture);
    QFETCH(QSize, atLeast);
    QFETCH(int, height);
    const QImage image = loadPicture(picture);
    QVERIFY2(!image.isNull(), qPrintable(picture));
    QVERIFY(image.width() >= atLeast.width());
    QVERIFY(image.height() >= atLeast.height());
    if (height > 0)
        QCOMPARE(image.height(), height);
    // A picture, not a plain rectangle.
    QSet<QRgb> colours;
    // The scan stops at eight distinct colours, which bounds the work on large backgrounds; three
    // are enough to rule out a flat fill.
    for (int y = 0; y < image.height() && colours.size() < 8; ++y)
        for (int x = 0; x < image.width() && colours.size() < 8; ++x)
            colours.insert(image.pixel(x, y));
    QVERIFY(colours.size() >= 3);
}

// The settings navigation makes grey 128 transparent in its icons: the icons must not use that colour.
void tst_frame::navigationIconsKeepTheirPixels()
{
    for (const char* name : {":generalP", ":internetP", ":smsP", ":networkP", ":pinP", ":downloadP"}) {
        // Converted to ARGB32 so an opaque grey 128 pixel compares as exactly 0xFF808080 whatever
        // the stored format.
        const QImage image = loadPicture(QLatin1String(name)).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(image.pixel(x, y) != 0xFF808080, name);
    }
}

// Windows load some pictures straight through Qt under their old names (".ICO", ".jpg"); Qt must recognise
// the vector pictures behind those names by their content.
void tst_frame::picturesLoadWhateverTheirSuffix()
{
    for (const char* name : {":/images/SMSInbox.ICO", ":/images/SMSFull.ico", ":/images/user.png",
                             ":/images/netconnected.jpg", ":/images/level2_bg.BMP", ":extend"}) {
        // Both QPixmap and QIcon must load each name, the icon asked for a 16 by 16 pixmap, as
        // windows use either path.
        QVERIFY2(!QPixmap(QLatin1String(name)).isNull(), name);
        QVERIFY2(!QIcon(QLatin1String(name)).pixmap(16, 16).isNull(), name);
    }
}

namespace {

// A 32-bit BMP of `width` x `height` pixels at `offset`, its file header and the fields every header has written:
// `headerSize` 40 is the plain header, 124 the version 5 one.
QByteArray bitmapFile(int width, int height, quint32 offset, quint32 headerSize, bool topDown, quint32 compression)
{
    // Zero-filled, so every header field not written below, such as the resolution and colour
    // counts, stays 0, and the pixel area starts as zeros. For 7 by 5 at offset 56 that is 56 +
    // 140 = 196 bytes.
    QByteArray bytes(offset + width * height * 4, '\0');
    char* at = bytes.data();
    at[0] = 'B';
    at[1] = 'M';
    // BMP fields by byte position: 2 file size, 10 pixel offset, 14 header size, 18 width, 22
    // height, 26 planes, 28 bits per pixel, 30 compression, 34 pixel data size, all little-endian.
    qToLittleEndian<quint32>(quint32(bytes.size()), at + 2);
    qToLittleEndian<quint32>(offset, at + 10);
    qToLittleEndian<quint32>(headerSize, at + 14);
    qToLittleEndian<qint32>(width, at + 18);
    // A negative height marks rows stored top to bottom; a positive one, bottom to top.
    qToLittleEndian<qint32>(topDown ? -height : height, at + 22);
    qToLittleEndian<quint16>(1, at + 26);
    qToLittleEndian<quint16>(32, at + 28);
    qToLittleEndian<quint32>(compression, at + 30);
    qToLittleEndian<quint32>(quint32(width * height * 4), at + 34);
    return bytes;
}

// A 32-bit BMP of `picture`: the build's form (top-down, pixels at 56, fourth byte 0xFF) unless told otherwise.
QByteArray bitmap(const QImage& picture, bool topDown = true, quint32 offset = 56, quint8 fourth = 0xFF)
{
    const int w = picture.width();
    const int h = picture.height();
    // Plain 40-byte header with compression 0. The header ends at byte 54, so the default offset
    // 56 leaves two unused zero bytes before the pixels, and 58 puts the pixels off a four-byte
    // boundary.
    QByteArray bytes = bitmapFile(w, h, offset, 40, topDown, 0);
    char* at = bytes.data();
    for (int row = 0; row < h; ++row) {
        // Bottom-to-top files store the picture's last row first: file row 0 takes y = h - 1.
        const int y = topDown ? row : h - 1 - row;
        for (int x = 0; x < w; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Four bytes a pixel and rows packed back to back; 32-bit rows never need padding.
            char* p = at + offset + (row * w + x) * 4;
            // Stored blue, green, red, then the fourth byte, which is written as given rather than
            // taken from the picture.
            p[0] = char(qBlue(pixel));
            p[1] = char(qGreen(pixel));
            p[2] = char(qRed(pixel));
            p[3] = char(fourth);
        }
    }
    return bytes;
}

// The build's form of a picture with transparent pixels: a version 5 header whose bit fields give the fourth byte
// as alpha, pixels at 140; `alphaMask` 0 makes the fourth byte mean nothing.
QByteArray alphaBitmap(const QImage& picture, quint32 alphaMask = 0xFF000000)
{
    // Header of 124 bytes starting at 14 ends at 138, so pixels at 140 leave two zero bytes
    // between.
    constexpr quint32 Offset = 140;
    const int w = picture.width();
    const int h = picture.height();
    // Compression 3 is BMP's bit-field form, whose channel masks follow at byte 54.
    QByteArray bytes = bitmapFile(w, h, Offset, 124, true, 3);
    char* at = bytes.data();
    // Masks for red, green and blue, then alpha at 66, which decides whether the fourth byte
    // counts as alpha.
    qToLittleEndian<quint32>(0x00FF0000, at + 54);
    qToLittleEndian<quint32>(0x0000FF00, at + 58);
    qToLittleEndian<quint32>(0x000000FF, at + 62);
    qToLittleEndian<quint32>(alphaMask, at + 66);
    qToLittleEndian<quint32>(0x73524742, at + 70);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            qToLittleEndian<quint32>(picture.pixel(x, y), at + Offset + (y * w + x) * 4);
    return bytes;
}

} // namespace

void tst_frame::bitmapsReadAsQtReadsThem_data()
{
    // A picture whose every pixel differs from its neighbours.
    QImage picture(7, 5, QImage::Format_RGB32);
    // Each channel follows position, so neighbours differ: at (6,4) the pixel is (216, 200, 94),
    // since 6*7 + 4*13 = 94.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 36, y * 50, (x * 7 + y * 13) % 256));

    // A bitmap cut short is Qt's to read: it gives the picture's size, the missing pixels undefined.
    QTest::addColumn<QByteArray>("data");
    // Whole rows compare pixels too; truncated rows compare only size, since their missing pixels
    // are undefined.
    QTest::addColumn<bool>("whole");
    QTest::newRow("as the build writes it") << bitmap(picture) << true;
    QTest::newRow("rows bottom to top") << bitmap(picture, false) << true;
    QTest::newRow("pixels off a four-byte boundary") << bitmap(picture, true, 58) << true;
    QTest::newRow("a fourth byte of 0") << bitmap(picture, true, 56, 0) << true;
    // chopped(4) drops the last pixel's four bytes; left(56) keeps only the headers and the gap.
    QTest::newRow("pixels cut short") << bitmap(picture).chopped(4) << false;
    QTest::newRow("no pixels at all") << bitmap(picture).left(56) << false;

    // The same picture, partly transparent, as the build writes a button strip.
    QImage translucent = picture.convertToFormat(QImage::Format_ARGB32);
    // Alpha is x*40 + y, from 0 at (0,0) to 244 at (6,4), so it always fits in the top byte.
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, (translucent.pixel(x, y) & 0x00FFFFFF) | (quint32(x * 40 + y) << 24));
    QTest::newRow("with alpha") << alphaBitmap(translucent) << true;
    QTest::newRow("with alpha, cut short") << alphaBitmap(translucent).chopped(4) << false;
    // With alpha mask 0, the same bytes must read as an image whose fourth byte carries no alpha.
    QTest::newRow("bit fields without alpha") << alphaBitmap(translucent, 0) << true;
}

// The backgrounds' bitmaps are read by the program itself; whatever the form, the result is Qt's own reading.
void tst_frame::bitmapsReadAsQtReadsThem()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, whole);
    // One file per row, named after its data tag inside m_dir.
    const QString path = m_dir->filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".bmp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    file.close();
    const QImage read = loadPicture(path);
    // Qt's own decoder on the very same bytes is the expected result; it must accept even the
    // truncated rows.
    const QImage expected = QImage::fromData(data, "BMP");
    QVERIFY(!expected.isNull());
    QCOMPARE(read.size(), expected.size());
    // Alpha presence and pixels are compared only for complete files.
    if (whole) {
        QCOMPARE(read.hasAlphaChannel(), expected.hasAlphaChannel());
        QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    }
}

void tst_frame::builtInBackgroundsAreShownWhereTheyLie_data()
{
    QTest::addColumn<QString>("name");
    // inPlace says whether the resource is stored uncompressed, and so whether its pixels must be
    // read from the resource's own memory.
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("main window") << QStringLiteral(":mainWinBg") << true;
    QTest::newRow("child windows") << QStringLiteral(":settingBack") << false;
    QTest::newRow("child windows, old name") << QStringLiteral(":/images/level2_bg.BMP") << false;
}

// The main window's background, which the start shows, is neither decoded nor copied: the image and the
// window's pixmap are the program's own bytes. Every background is what Qt reads from the same resource.
void tst_frame::builtInBackgroundsAreShownWhereTheyLie()
{
    QFETCH(QString, name);
    QFETCH(bool, inPlace);
    const QResource resource(name);
    QVERIFY(resource.isValid());
    // Read at NormalWindowSize and compared with Qt's reading converted to RGB32.
    const QImage image = loadPicture(name, NormalWindowSize);
    QCOMPARE(image.size(), NormalWindowSize);
    QCOMPARE(image, QImage(name).convertToFormat(QImage::Format_RGB32));
    // Checks the row's premise about compression before the pointer checks rely on it.
    QCOMPARE(resource.compressionAlgorithm() == QResource::NoCompression, inPlace);
    if (!inPlace)
        return;
    // An image whose bits lie strictly inside the resource's bytes was neither decoded nor copied;
    // strictly greater than the start, since the file header comes before the pixels.
    const auto* first = reinterpret_cast<const uchar*>(resource.data());
    const auto* end = first + resource.size();
    QVERIFY(image.constBits() > first && image.constBits() < end);
    // The background pixmap, turned back into an image, must also point into the resource's bytes.
    const QImage pixels = backgroundPixmap(name, NormalWindowSize).toImage();
    QVERIFY(pixels.constBits() > first && pixels.constBits() < end);
}

void tst_frame::startPicturesAreReadWhereTheyLie_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {":connectBtnImg", ":messageBtnImg", ":phoneBtnImg", ":settingBtnImg", ":helpBtnImg", ":exitBtnImg",
          ":minBtnImg", ":maxBtnImg", ":closeBtnImg", ":signalStatic", ":disconnect", ":logo", ":logoP"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The pictures the main window shows at start are the program's own bytes, transparent pixels and all: nothing is
// decoded or copied to read them, and they are what Qt reads from the same resource.
void tst_frame::startPicturesAreReadWhereTheyLie()
{
    QFETCH(QString, name);
    const QResource resource(name);
    QVERIFY(resource.isValid());
    // Every start picture must be stored uncompressed, or it could not be read in place.
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    const QImage image = loadPicture(name);
    const auto* first = reinterpret_cast<const uchar*>(resource.data());
    // The bits lying inside the resource's bytes mean the picture was used where it lies.
    QVERIFY(image.constBits() > first && image.constBits() < first + resource.size());
    const QImage qt(name);
    QVERIFY(!qt.isNull());
    // Alpha presence is compared as well as pixels, so transparent pixels are not lost by reading
    // in place.
    QCOMPARE(image.hasAlphaChannel(), qt.hasAlphaChannel());
    QCOMPARE(image.convertToFormat(QImage::Format_ARGB32), qt.convertToFormat(QImage::Format_ARGB32));
}

// The program's uncompressed bitmaps are shown from its own bytes without a look at their pixels, as images whose
// fourth byte is no alpha (Format_RGB32) where the header says so: every such byte must be 0xFF, as Qt's reader
// would make it, or the picture would draw differently from the file.
void tst_frame::picturesReadWhereTheyLieAreOpaqueBitmaps()
{
    // Counts the resources that pass the bitmap filter below, so the test cannot pass by finding
    // none.
    int bitmaps = 0;
    // Walks every file in the resource tree, subdirectories included.
    QDirIterator it(QStringLiteral(":"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QResource resource(it.next());
        // Compressed resources cannot be read in place, and anything under 54 bytes cannot hold
        // the file header and a plain 40-byte header.
        if (resource.compressionAlgorithm() != QResource::NoCompression || resource.size() < 54)
            continue;
        const auto* at = reinterpret_cast<const uchar*>(resource.data());
        const quint32 headerSize = qFromLittleEndian<quint32>(at + 14);
        // Only 32-bit bitmaps with the plain 40-byte header are checked here.
        if (at[0] != 'B' || at[1] != 'M' || headerSize != 40 || qFromLittleEndian<quint16>(at + 28) != 32)
            continue;
        ++bitmaps;
        const quint32 offset = qFromLittleEndian<quint32>(at + 10);
        // Width times negated height is positive only for top-to-bottom files, whose height is
        // negative: width 800 and height -534 give 427200 pixels. A bottom-to-top file gives a
        // negative count and fails below.
        const qsizetype pixels = qsizetype(qFromLittleEndian<qint32>(at + 18)) * -qFromLittleEndian<qint32>(at + 22);
        // The pixel data must also fit inside the resource, so the scan below stays within its
        // bytes.
        QVERIFY2(pixels > 0 && offset + pixels * 4 <= resource.size(), qPrintable(it.filePath()));
        qsizetype i = 0;
        // Stops at the first pixel whose fourth byte is not 0xFF; that index is reported in the
        // failure message.
        while (i < pixels && at[offset + i * 4 + 3] == 0xFF)
            ++i;
        QVERIFY2(i == pixels, qPrintable(it.filePath() + QStringLiteral(": pixel %1").arg(i)));
        const QImage image = loadPicture(it.filePath());
        QCOMPARE(image.format(), QImage::Format_RGB32);
        // Loaded as RGB32 with bits at the pixel offset itself: the file's bytes are the image.
        QVERIFY(image.constBits() == at + offset); // read where it lies
    }
    QVERIFY(bitmaps > 0); // the main window's background at least
}

// One picture under two names, shown by several views, is one pixmap; another picture or size is another.
void tst_frame::windowsShareOneCopyOfABackground()
{
    // The texture of the palette's Window brush, which is where the window's background picture
    // ends up.
    const auto background = [](const QWidget& window) { return window.palette().brush(QPalette::Window).texture(); };
    FramedWindow settings(QStringLiteral("Settings"), QStringLiteral(":settingBack"), nullptr);
    FramedWindow phoneBook(QStringLiteral("Phone book"), QStringLiteral(":settingBack"), nullptr);
    FramedWindow statistics(QStringLiteral("Statistics"), QStringLiteral(":/images/level2_bg.BMP"), nullptr);
    QVERIFY(!background(settings).isNull());
    QCOMPARE(background(settings).size(), NormalWindowSize);
    // Equal cache keys mean the same pixmap data, not just equal pixels.
    QCOMPARE(background(phoneBook).cacheKey(), background(settings).cacheKey());
    QCOMPARE(background(statistics).cacheKey(), background(settings).cacheKey());

    QWidget main;
    setPictureBackground(&main, QStringLiteral(":mainWinBg"), NormalWindowSize);
    // A different picture at the same size must not share the pixmap.
    QVERIFY(background(main).cacheKey() != background(settings).cacheKey());
    QWidget larger;
    // The same picture at another size is scaled to that size and kept apart.
    setPictureBackground(&larger, QStringLiteral(":settingBack"), QSize(1024, 700));
    QCOMPARE(background(larger).size(), QSize(1024, 700));
    QVERIFY(background(larger).cacheKey() != background(settings).cacheKey());
}

void tst_frame::buttonFramesFollowTheMouse_data()
{
    // hoverX and pressedX are the columns of the hover and pressed frames in the kind's strip; the
    // normal frame starts at column 0.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("hoverX");
    QTest::addColumn<int>("pressedX");
    QTest::newRow("minimise") << int(d_label::Minimise) << 29 << 58;
    QTest::newRow("close") << int(d_label::Close) << 29 << 58;
    // The connect strip's frames are wider than the others, so its hover and pressed frames start
    // further along.
    QTest::newRow("connect uses 139 and 275") << int(d_label::Connect) << 139 << 275;
    QTest::newRow("messages") << int(d_label::Messages) << 123 << 246;
    QTest::newRow("phone book") << int(d_label::PhoneBook) << 123 << 246;
    QTest::newRow("settings") << int(d_label::Settings) << 123 << 246;
    QTest::newRow("statistics") << int(d_label::Statistics) << 123 << 246;
    QTest::newRow("exit") << int(d_label::Exit) << 123 << 246;
    QTest::newRow("back") << int(d_label::Back) << 25 << 50;
    QTest::newRow("maximise") << int(d_label::Maximise) << 29 << 58;
}

void tst_frame::buttonFramesFollowTheMouse()
{
    QFETCH(int, kind);
    QFETCH(int, hoverX);
    QFETCH(int, pressedX);
    QWidget top;
    QWidget host(&top);
    d_label label(kind, QStringLiteral("Text"), &host);
    setTrayHostAvailableForTest(1);
    const d_label::Strip& s = d_label::strip(kind);

    // Before any mouse event the normal frame at column 0 is shown.
    QCOMPARE(shown(&label), expectedFrame(s.picture, 0, s.width, s.height));
    enter(&label);
    QCOMPARE(shown(&label), expectedFrame(s.picture, hoverX, s.width, s.height));
    // Press after enter shows the pressed frame at pressedX.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(shown(&label), expectedFrame(s.picture, pressedX, s.width, s.height));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(5, 5));
    // Release brings back the normal frame, not the hover one, though the pointer still rests on
    // the label.
    QCOMPARE(shown(&label), expectedFrame(s.picture, 0, s.width, s.height));
    enter(&label);
    leave(&label);
    // An enter followed by a leave ends on the normal frame.
    QCOMPARE(shown(&label), expectedFrame(s.picture, 0, s.width, s.height));
    // The three frames really differ, so a user sees hover and press.
    QVERIFY(expectedFrame(s.picture, 0, s.width, s.height) != expectedFrame(s.picture, hoverX, s.width, s.height));
    QVERIFY(expectedFrame(s.picture, hoverX, s.width, s.height) !=
            expectedFrame(s.picture, pressedX, s.width, s.height));
}

void tst_frame::toolTipFollowsTheLanguage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("simplified");
    QTest::newRow("minimise") << int(d_label::Minimise) << "Minimise"
                              << "最小化";
    QTest::newRow("close") << int(d_label::Close) << "Close"
                           << "关闭";
    QTest::newRow("connect") << int(d_label::Connect) << "Connect"
                             << "网络连接";
    QTest::newRow("messages") << int(d_label::Messages) << "Messages"
                              << "短消息";
    QTest::newRow("phone book") << int(d_label::PhoneBook) << "Phone book"
                                << "电话簿";
    QTest::newRow("settings") << int(d_label::Settings) << "Settings"
                              << "设置";
    QTest::newRow("statistics") << int(d_label::Statistics) << "Help"
                                << "帮助";
    QTest::newRow("exit") << int(d_label::Exit) << "Exit"
                          << "退出";
    QTest::newRow("back") << int(d_label::Back) << "Back"
                          << "返回";
    QTest::newRow("maximise") << int(d_label::Maximise) << "Maximise"
                              << "最大化";
}

void tst_frame::toolTipFollowsTheLanguage()
{
    QFETCH(int, kind);
    QFETCH(QString, english);
    QFETCH(QString, simplified);
    QWidget host;
    // Built without a caption; the tool tip is set on hover.
    d_label label(kind, &host);
    enter(&label);
    QCOMPARE(label.toolTip(), english);
    // The language is read at each hover, so a change in the settings shows at once.
    m_settings.LangID = LangSimplified;
    // Leave and enter again so the hover handling reads the changed language.
    leave(&label);
    enter(&label);
    QCOMPARE(label.toolTip(), simplified);
}

void tst_frame::connectCaptionMovesOnHoverAndPress()
{
    QWidget host;
    d_label connect(d_label::Connect, QStringLiteral("connection"), &host);
    d_label sms(d_label::Messages, QStringLiteral("Short message"), &host);
    // Captions sit at (37, 10) with white text.
    QCOMPARE(connect.caption()->pos(), QPoint(37, 10));
    QCOMPARE(connect.caption()->text(), QStringLiteral("connection"));
    QCOMPARE(connect.caption()->palette().color(QPalette::WindowText), QColor(Qt::white));
    enter(&connect);
    // Only the connect caption moves, two pixels to the left, on hover.
    QCOMPARE(connect.caption()->pos(), QPoint(35, 10));
    leave(&connect); // the nudge ends with the hover
    QCOMPARE(connect.caption()->pos(), QPoint(37, 10));
    enter(&connect);
    QTest::mousePress(&connect, Qt::LeftButton, {}, QPoint(5, 5));
    // Pressing puts the caption back at 37 while the pointer is still over the button.
    QCOMPARE(connect.caption()->pos(), QPoint(37, 10));
    enter(&sms);
    // The messages caption does not move on hover.
    QCOMPARE(sms.caption()->pos(), QPoint(37, 10));
    // A caption wider than the frame is not cut off.
    QVERIFY(sms.width() >= sms.caption()->x() + sms.caption()->width());
    // Kinds built without a caption have no caption label at all; each d_label here is a temporary
    // destroyed after the check.
    for (const int pictureOnly : {d_label::Minimise, d_label::Close, d_label::Back, d_label::Maximise})
        QVERIFY(d_label(pictureOnly, &host).caption() == nullptr);
}

void tst_frame::captionedButtonsEmitTheirSignal_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("connect") << int(d_label::Connect) << QByteArray(SIGNAL(showNetConnect()));
    QTest::newRow("messages") << int(d_label::Messages) << QByteArray(SIGNAL(showSmsDlg()));
    QTest::newRow("phone book") << int(d_label::PhoneBook) << QByteArray(SIGNAL(showPhoneDlg()));
    QTest::newRow("settings") << int(d_label::Settings) << QByteArray(SIGNAL(showSetDlg()));
    QTest::newRow("statistics") << int(d_label::Statistics) << QByteArray(SIGNAL(showHelpDlg()));
}

void tst_frame::captionedButtonsEmitTheirSignal()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, signal);
    QWidget host;
    d_label label(kind, QStringLiteral("x"), &host);
    // All six signals are spied on, so the click must emit its own signal once and none of the
    // others, setWin included.
    const QList<QByteArray> all{SIGNAL(showSetDlg()),  SIGNAL(showSmsDlg()),     SIGNAL(showPhoneDlg()),
                                SIGNAL(showHelpDlg()), SIGNAL(showNetConnect()), SIGNAL(setWin(bool))};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QByteArray& s : all)
        spies.push_back(std::make_unique<QSignalSpy>(&label, s.constData()));
    QTest::mouseClick(&label, Qt::LeftButton);
    for (qsizetype i = 0; i < all.size(); ++i)
        QCOMPARE(spies[static_cast<std::size_t>(i)]->count(), all[i] == signal ? 1 : 0);
}

void tst_frame::buttonsAreNamedAndPressableForAssistiveTechnology_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("captioned: the caption") << int(d_label::Messages) << "Short message"
                                            << "Short message" << QByteArray(SIGNAL(showSmsDlg()));
    QTest::newRow("picture only: its tool tip's text") << int(d_label::Maximise) << ""
                                                       << "Maximise" << QByteArray(SIGNAL(setWin(bool)));
    QTest::newRow("the connection button") << int(d_label::Connect) << "connection"
                                           << "connection" << QByteArray(SIGNAL(showNetConnect()));
}

void tst_frame::buttonsAreNamedAndPressableForAssistiveTechnology()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QFETCH(QByteArray, signal);
    QWidget host;
    // An empty caption picks the picture-only constructor; host owns the label either way.
    d_label* label = caption.isEmpty() ? new d_label(kind, &host) : new d_label(kind, caption, &host);
    host.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Button);
    // A captioned button is named by its caption, a picture-only one by its tool tip's text.
    QCOMPARE(a->text(QAccessible::Name), name);
    QAccessibleActionInterface* actions = a->actionInterface();
    QVERIFY(actions);
    // Exactly one action, press, is offered.
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    QSignalSpy spy(label, signal.constData());
    // The press action must emit the same signal as a mouse click.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(spy.count(), 1);

    // The window the button sits in has a name too.
    FramedWindow window(QStringLiteral("Phone book"), QStringLiteral(":settingBack"), nullptr);
    QCOMPARE(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name), QStringLiteral("Phone book"));
}

void tst_frame::frameTextsAreWhiteAtTheirSize_data()
{
    // Object names of the child labels inside a FramedWindow.
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::newRow("title") << QStringLiteral("titleText") << 16 << true;
    QTest::newRow("status text") << QStringLiteral("statusText") << 12 << false;
    QTest::newRow("web link") << QStringLiteral("webLink") << 12 << false;
    QTest::newRow("service numbers") << QStringLiteral("serviceNumbers") << 12 << false;
    QTest::newRow("network") << QStringLiteral("networkLabel") << 12 << false;
}

// White on the dark pictures, in every state of the window (a disabled or inactive one as well).
void tst_frame::frameTextsAreWhiteAtTheirSize()
{
    QFETCH(QString, label);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    FramedWindow window(QStringLiteral("Title"), QStringLiteral(":settingBack"), nullptr);
    auto* text = window.findChild<QLabel*>(label);
    QVERIFY(text);
    // All three colour groups are checked, so the text stays white when the window is inactive or
    // disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(text->palette().color(group, QPalette::WindowText), QColor(Qt::white));
    // Size is checked in pixels, not points.
    QCOMPARE(text->font().pixelSize(), pixelSize);
    QCOMPARE(text->font().bold(), bold);
}

// The links were rich-text labels; drawn plainly, their words must stay where they were, in a second font too.
void tst_frame::linkWordsAreDrawnWhereRichTextDrawsThem_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("underlined");
    QTest::newRow("footer link") << QStringLiteral("Online hall") << 12 << false;
    QTest::newRow("footer link, Chinese") << QStringLiteral("网上营业厅") << 12 << false;
    QTest::newRow("underlined link") << QStringLiteral("Balance and service codes") << 0 << true;
    QTest::newRow("underlined link, Chinese") << QStringLiteral("余额与服务代码") << 0 << true;
    QTest::newRow("both scripts") << QStringLiteral("LinkDesk 网上营业厅") << 13 << true;
}

void tst_frame::linkWordsAreDrawnWhereRichTextDrawsThem()
{
    QFETCH(QString, words);
    QFETCH(int, pixelSize);
    QFETCH(bool, underlined);
    // Both labels get the same size, white text and filled black background, so any non-black
    // pixel is ink from the words.
    const auto prepare = [pixelSize, underlined](QLabel* label) {
        label->setFixedSize(260, 22);
        setWhiteText(label, pixelSize);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, Qt::black);
        label->setPalette(palette);
        label->setAutoFillBackground(true);
        QFont font = label->font();
        font.setUnderline(underlined);
        label->setFont(font);
    };
    QLabel rich;
    prepare(&rich);
    // The anchor colours its text white and, unless underlined, turns off text decoration; the
    // words are HTML-escaped so they render as given.
    rich.setText(QStringLiteral("<a href=\"x\" style=\"color:#ffffff;%1\">%2</a>")
                     .arg(underlined ? QString() : QStringLiteral("text-decoration:none"), words.toHtmlEscaped()));
    LinkLabel link(QStringLiteral("x"));
    prepare(&link);
    link.setText(words);

    const QImage drawn = link.grab().toImage();
    // LinkLabel must draw pixel for pixel what the rich-text label draws.
    QCOMPARE(drawn, rich.grab().toImage());
    // Something was drawn, and only inside the part that answers the mouse.
    QRect ink;
    // The bounding box of all non-black pixels, built by uniting one-pixel rectangles.
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (qGray(drawn.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!ink.isEmpty());
    // wordsRect is rounded out and widened by one pixel each side; all ink must fall within it.
    QVERIFY2(link.wordsRect().toAlignedRect().adjusted(-1, -1, 1, 1).contains(ink), qPrintable(words));
}

namespace {

// Counts the presses that reach it: a press beside a link's words must, so that the window can be dragged.
class PressCounter : public QWidget
{
public:
    // Incremented for each press that reaches this widget, including presses the link passes up.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

} // namespace

void tst_frame::linkAnswersOnItsWordsAlone_data()
{
    // A link is followed only when both press and release land on the words with the left button;
    // presses off the words, and right-button presses, reach the window behind.
    QTest::addColumn<bool>("pressOnWords");
    QTest::addColumn<bool>("releaseOnWords");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("followed");
    QTest::addColumn<int>("pressesBehind");
    QTest::newRow("click on the words") << true << true << Qt::LeftButton << 1 << 0;
    QTest::newRow("click beside them") << false << false << Qt::LeftButton << 0 << 1;
    QTest::newRow("pressed on them, slid off") << true << false << Qt::LeftButton << 0 << 0;
    QTest::newRow("pressed beside, slid on") << false << true << Qt::LeftButton << 0 << 1;
    QTest::newRow("right button on them") << true << true << Qt::RightButton << 0 << 1;
}

void tst_frame::linkAnswersOnItsWordsAlone()
{
    QFETCH(bool, pressOnWords);
    QFETCH(bool, releaseOnWords);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, followed);
    QFETCH(int, pressesBehind);
    PressCounter window;
    window.resize(300, 40);
    // A child of the counting window, so presses the link does not take go up to it.
    auto* link = new LinkLabel(QStringLiteral("ussd"), &window);
    link->setFixedSize(260, 22);
    link->setText(QStringLiteral("Balance and service codes"));
    const QRectF words = link->wordsRect();
    // The words must be wide enough to hit and end before x 200, so the point at x 250 is surely
    // off them.
    QVERIFY(words.width() > 50 && words.right() < 200);
    const QPoint on = words.center().toPoint();
    const QPoint beside(250, on.y());

    // The pointing hand over the words alone, as a browser shows it.
    QMouseEvent over(QEvent::MouseMove, on, link->mapToGlobal(on), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(link, &over);
    // Moving over the words shows the pointing hand; moving off them returns the arrow.
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent off(QEvent::MouseMove, beside, link->mapToGlobal(beside), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(link, &off);
    QCOMPARE(link->cursor().shape(), Qt::ArrowCursor);

    // linkActivated carries the link target given to the constructor.
    QSignalSpy spy(link, &QLabel::linkActivated);
    QTest::mousePress(link, button, {}, pressOnWords ? on : beside);
    QTest::mouseRelease(link, button, {}, releaseOnWords ? on : beside);
    QCOMPARE(spy.count(), followed);
    if (followed)
        QCOMPARE(spy.first().first().toString(), QStringLiteral("ussd"));
    // A press that starts on the words is taken by the link even if released elsewhere, so nothing
    // reaches the window then.
    QCOMPARE(window.presses, pressesBehind);
}

namespace {

class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    // Each URL handed to the open slot, in order.
    QList<QUrl> opened;

public slots:
    // Named open to match the method name passed to QDesktopServices::setUrlHandler.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// The footer's link leads to the operator's web site, in the desktop's browser; nothing else is told.
void tst_frame::webLinkOpensInTheBrowser()
{
    BrowserStandIn browser;
    // Routes every https URL given to QDesktopServices to the browser object's open slot.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    // Unregisters the handler however the test returns, so later tests are not affected.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
    LinkLabel link(QStringLiteral("https://hall.example/"));
    link.setFixedSize(200, 18);
    // With external opening set, a click goes to QDesktopServices and linkActivated must not be
    // emitted.
    link.setOpensExternally(true);
    link.setText(QStringLiteral("Online hall"));
    QSignalSpy spy(&link, &QLabel::linkActivated);
    QTest::mouseClick(&link, Qt::LeftButton, {}, link.wordsRect().center().toPoint());
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://hall.example/"))});
    QCOMPARE(spy.count(), 0);
}

void tst_frame::linkIsPressableForAssistiveTechnology()
{
    QWidget host;
    auto* link = new LinkLabel(QStringLiteral("ussd"), &host);
    link->setText(QStringLiteral("Balance and service codes"));
    host.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(link);
    QVERIFY(a);
    // Presented as a link with the linked state and its words as its name.
    QCOMPARE(a->role(), QAccessible::Link);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Balance and service codes"));
    QVERIFY(a->state().linked);
    QAccessibleActionInterface* actions = a->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    QSignalSpy spy(link, &QLabel::linkActivated);
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The press action follows the link just as a click on the words does.
    QCOMPARE(spy.count(), 1);
}

void tst_frame::maximiseToggleIsSharedByAllButtons()
{
    QWidget first;
    QWidget second;
    // Two buttons in separate parents, to show the toggle is shared rather than kept per button or
    // per window.
    d_label a(d_label::Maximise, &first);
    d_label b(d_label::Maximise, &second);
    QSignalSpy spyA(&a, &d_label::setWin);
    QSignalSpy spyB(&b, &d_label::setWin);
    QTest::mouseClick(&a, Qt::LeftButton);
    QTest::mouseClick(&b, Qt::LeftButton);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(spyA.count(), 1);
    // Starting from true, set by init, the clicks emit true, false, true in turn across both
    // buttons.
    QCOMPARE(spyA.at(0).at(0).toBool(), true);
    QCOMPARE(spyB.count(), 2);
    QCOMPARE(spyB.at(0).at(0).toBool(), false);
    QCOMPARE(spyB.at(1).at(0).toBool(), true);
}

void tst_frame::childFrameLayout_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QPoint>("normal");
    QTest::addColumn<QPoint>("fromRightBottom"); // maximised: (W - x, H - y) when negative-free, see below
    QTest::addColumn<QPoint>("maximisedFixed");
    // Maximised positions are given as (W - a, b) or (a, H - b); a zero part means "fixed".
    QTest::newRow("minimise") << "minLabel" << QPoint(670, 10) << QPoint(100, 0) << QPoint(0, 10);
    QTest::newRow("maximise") << "maxLabel" << QPoint(700, 10) << QPoint(70, 0) << QPoint(0, 10);
    QTest::newRow("close") << "closeLabel" << QPoint(730, 10) << QPoint(40, 0) << QPoint(0, 10);
    // A zero in fromRightBottom means that coordinate comes from maximisedFixed: the signal icon
    // moves from (223, 23) to (223, 10) when maximised.
    QTest::newRow("signal icon") << "signalIcon" << QPoint(223, 23) << QPoint(0, 0) << QPoint(223, 10);
    // Anchored to the bottom right: on a 1920 by 1040 free area it would sit at (1805, 980).
    QTest::newRow("status icon") << "statusIcon" << QPoint(665, 465) << QPoint(115, 60) << QPoint(0, 0);
    QTest::newRow("status text") << "statusText" << QPoint(660, 490) << QPoint(120, 35) << QPoint(0, 0);
    QTest::newRow("web link") << "webLink" << QPoint(37, 474) << QPoint(0, 45) << QPoint(37, 0);
    QTest::newRow("service numbers") << "serviceNumbers" << QPoint(215, 474) << QPoint(0, 45) << QPoint(215, 0);
}

void tst_frame::childFrameLayout()
{
    QFETCH(QString, item);
    QFETCH(QPoint, normal);
    QFETCH(QPoint, fromRightBottom);
    QFETCH(QPoint, maximisedFixed);
    QWidget top;
    top.resize(800, 534);
    // Built as a child of an 800 by 534 top window, the normal size.
    FramedWindow child(QStringLiteral("Title"), QStringLiteral(":settingBack"), &top);
    auto* widget = child.findChild<QWidget*>(item);
    QVERIFY(widget);
    QCOMPARE(widget->pos(), normal);

    // Maximising sizes the child to the primary screen's available geometry.
    child.setWinstat(true);
    // The screen's free area: its panels stay visible.
    QCOMPARE(child.size(), QGuiApplication::primaryScreen()->availableGeometry().size());
    const int w = child.width();
    const int h = child.height();
    // Each coordinate is either size minus the fromRightBottom part or the fixed value: for
    // minimise, (W - 100, 10).
    const QPoint expected(fromRightBottom.x() ? w - fromRightBottom.x() : maximisedFixed.x(),
                          fromRightBottom.y() ? h - fromRightBottom.y() : maximisedFixed.y());
    QCOMPARE(widget->pos(), expected);
    QVERIFY(child.isMaximised());

    child.setWinstat(false);
    QCOMPARE(widget->pos(), normal);
    // Restoring returns the child to 800 by 534 at (0, 0) and its items to their normal places.
    QCOMPARE(child.size(), QSize(800, 534));
    QCOMPARE(child.pos(), QPoint(0, 0));
}

void tst_frame::childButtonsActOnTheTopWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("trayHost");
    QTest::addColumn<bool>("topVisible");
    QTest::addColumn<bool>("topMinimised");
    // trayHost is the override given to setTrayHostAvailableForTest: 1 lets close hide the top
    // window, 0 makes close minimise it.
    QTest::newRow("minimise minimises the top window") << "minLabel" << 1 << true << true;
    QTest::newRow("close hides the top window when a tray can bring it back") << "closeLabel" << 1 << false << false;
    QTest::newRow("close minimises the top window when there is no tray") << "closeLabel" << 0 << true << true;
}

void tst_frame::childButtonsActOnTheTopWindow()
{
    QFETCH(QString, button);
    QFETCH(int, trayHost);
    QFETCH(bool, topVisible);
    QFETCH(bool, topMinimised);
    // Set before the window is built and the button clicked.
    setTrayHostAvailableForTest(trayHost);
    QWidget top;
    top.resize(800, 534);
    FramedWindow child(QStringLiteral("Title"), QStringLiteral(":settingBack"), &top);
    top.show();
    child.show();
    QTest::mouseClick(child.findChild<QWidget*>(button), Qt::LeftButton);
    QCOMPARE(top.isVisible(), topVisible);
    QCOMPARE(bool(top.windowState() & Qt::WindowMinimized), topMinimised);
    // The child itself is never minimised; the button acts on the top window.
    QVERIFY(!(child.windowState() & Qt::WindowMinimized));
}

void tst_frame::backHidesOnlyTheChild()
{
    QWidget top;
    FramedWindow child(QStringLiteral("Title"), QStringLiteral(":settingBack"), &top);
    top.show();
    child.show();
    // Back hides the child alone; the top window stays visible and the title is unchanged.
    QTest::mouseClick(child.backLabel(), Qt::LeftButton);
    QVERIFY(!child.isVisible());
    QVERIFY(top.isVisible());
    QCOMPARE(child.titleLabel()->text(), QStringLiteral("Title"));
}

void tst_frame::unableWidgetForm()
{
    QWidget parent;
    // Building the form here is where a connectSlotsByName warning would fail the test, through
    // the check set in initTestCase.
    unableWidget veil(&parent);
    QCOMPARE(veil.size(), QSize(800, 534));
    QCOMPARE(veil.windowTitle(), QStringLiteral("Form"));
    // Only the start of the style sheet is compared.
    QVERIFY(veil.styleSheet().startsWith(QStringLiteral("background-color: qlineargradient(spread:pad, x1:0, y1:1")));
    auto* box = veil.findChild<QGroupBox*>(QStringLiteral("groupBox"));
    QVERIFY(box);
    QCOMPARE(box->geometry(), QRect(0, 0, 800, 530));
    QVERIFY(box->title().isEmpty());
}

// Creates the application object and runs every test slot; the moc file included below is needed
// because tst_frame and BrowserStandIn declare Q_OBJECT in this source file.
QTEST_MAIN(tst_frame)
#include "tst_frame.moc"
