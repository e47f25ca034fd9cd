// 100,000 messages: mailbox.dat loaded and saved by the message model, the folder counts, deleting 10,000
// ticked rows, and the sms table read into the model; the yardstick is a bare QDataStream read and write
// of the same strings in the same run. Run: build/bench/bench_sms
#include "Allocator.h"
#include "SmsCodes.h"
#include "SmsStore.h"
#include "StandardTableModel.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int Messages = 100000;
constexpr int Ticked = 10000;

QStringList texts(int i)
{
    return {QStringLiteral(" "),
            QStringLiteral("138%1").arg(i % 5000, 8, 10, QLatin1Char('0')),
            i % 3 ? QStringLiteral("短信内容 %1，今天下午三点开会，请准时参加。").arg(i)
                  : QStringLiteral("Message %1: the meeting is at three this afternoon.").arg(i),
            QStringLiteral("2026-12-%1 10:%2:00")
                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0')),
            QString::number(1 + i % 4),
            QString::number(i % 6)};
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Best of `runs`, in milliseconds.
double best(int runs, const std::function<void()>& work)
{
    double fastest = 1e18;
    for (int i = 0; i < runs; ++i)
        fastest = std::min(fastest, timed(work));
    return fastest;
}

// `goal`: the most the ratio may be, 0 for none.
void line(const char* what, double ms, double yardstick, double goal = 0)
{
    std::printf("%-44s %9.1f ms   %5.2fx the bare QDataStream", what, ms, ms / yardstick);
    if (goal > 0)
        std::printf(" (goal <= %.1f)", goal);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // As the program sets it: the yardstick and the model run on the same allocator.
    tuneAllocator();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    // The model logs what it loads into logs.txt of the working folder: the temporary one, not the caller's.
    QDir::setCurrent(dir.path());
    const QString file = dir.filePath(QStringLiteral("mailbox.dat"));
    const QString bare = dir.filePath(QStringLiteral("bare.dat"));

    QList<QStringList> rows;
    rows.reserve(Messages);
    for (int i = 0; i < Messages; ++i)
        rows.append(texts(i));

    // The yardstick: the same strings written and read back with nothing but QDataStream.
    const double bareWrite = best(5, [&] {
        QFile out(bare);
        out.open(QIODevice::WriteOnly);
        QDataStream stream(&out);
        stream << StandardTableModel::Magic << StandardTableModel::Version;
        stream.setVersion(QDataStream::Qt_4_5);
        for (const QStringList& row : rows)
            for (const QString& text : row)
                stream << text;
    });
    const double bareRead = best(5, [&] {
        QFile in(bare);
        in.open(QIODevice::ReadOnly);
        QDataStream stream(&in);
        qint32 magic = 0;
        qint16 version = 0;
        stream >> magic >> version;
        stream.setVersion(QDataStream::Qt_4_5);
        QList<QString> all;
        all.reserve(Messages * 6);
        while (!stream.atEnd()) {
            QString text;
            stream >> text;
            all.append(text);
        }
    });

    // What the item model itself costs: the same texts as plain QStandardItems, six to a row, built and freed.
    const double bareItems = best(5, [&] {
        QStandardItemModel items;
        for (const QStringList& row : rows) {
            QList<QStandardItem*> cells;
            for (const QString& text : row)
                cells.append(new QStandardItem(text));
            items.appendRow(cells);
        }
    });

    StandardTableModel model;
    const double fill = timed([&] {
        for (const QStringList& row : rows) {
            SmsRecord r{0,  row[4].toInt(),        row[1], row[2], row[3], row[5].toInt(), false,
                        -1, SmsDelivery::NotAsked, {}};
            model.appendRecord(r);
        }
    });
    const double save = best(5, [&] { model.saveFile(file); });
    const double load = best(5, [&] { model.loadFile(file); });
    const double loadFresh = best(5, [&] {
        StandardTableModel fresh;
        fresh.loadFile(file);
    });
    double counts = best(5, [&] {
        int total = 0;
        for (int box = 0; box < SmsBox::Count; ++box)
            total += model.count(box);
        if (total != Messages)
            std::printf("counts disagree: %d\n", total);
    });
    for (int i = 0; i < Ticked; ++i)
        model.setData(model.index(i * (Messages / Ticked), 0), Qt::Checked, Qt::CheckStateRole);
    const double remove = timed([&] { model.deleteChecked(true); });

    SmsStore store(dir.filePath(QStringLiteral("Derudiz.db3")));
    store.open();
    QList<SmsRecord> records;
    for (const QStringList& row : rows)
        records.append(
            {0, row[4].toInt(), row[1], row[2], row[3], row[5].toInt(), false, -1, SmsDelivery::NotAsked, {}});
    const double insert = timed([&] { store.add(records); });
    const double storeRead = best(5, [&] {
        if (store.all().size() != Messages)
            std::printf("the store lost messages\n");
    });
    const double storeLoad = best(5, [&] {
        StandardTableModel fromStore;
        fromStore.loadDB(store);
    });

    std::printf("%d messages, mailbox.dat %lld bytes\n", Messages, static_cast<long long>(QFile(file).size()));
    std::printf("%-44s %9.1f ms\n", "yardstick: bare QDataStream write", bareWrite);
    std::printf("%-44s %9.1f ms\n", "yardstick: bare QDataStream read", bareRead);
    std::printf("%-44s %9.1f ms   %5.2fx the bare QDataStream\n", "for scale: 600,000 plain QStandardItems", bareItems,
                bareItems / bareRead);
    line("saveFile", save, bareWrite);
    line("loadFile, replacing 100,000 rows", load, bareRead);
    line("loadFile into an empty model (and freeing it)", loadFresh, bareRead, 1.3);
    line("folder counts (six boxes)", counts, bareRead);
    line("deleteChecked, 10,000 ticked rows, for good", remove, bareRead);
    line("store load (sms table into the model)", storeLoad, bareRead, 1.5);
    std::printf("%-44s %9.1f ms\n", "of which the store's select into records", storeRead);
    std::printf("%-44s %9.1f ms\n", "model filled from records (setup)", fill);
    std::printf("%-44s %9.1f ms\n", "store insert, one transaction (setup)", insert);
    return 0;
}
