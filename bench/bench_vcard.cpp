// The vCard reader on hostile and ordinary input of the same size, and how soon a stopped import ends.
//   1. 4.8 MB of ordinary cards, and 4.8 MB that is one line folded a few hundred thousand times without
//      a ':' (the shape that made reading grow with the square of the size): the two times and their ratio
//      (goal: a small constant, well below 10).
//   2. An import of a 48 MB address book stopped 200 ms after it began: the time from the stop until the
//      import returned (goal: under 100 ms).
// Run: build/bench/bench_vcard
#include "Allocator.h"
#include "ContactImport.h"
#include "VCardReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <functional>

namespace {

constexpr qsizetype Size = 4800 * 1000;

double best(int runs, const std::function<void()>& work)
{
    double fastest = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, t.nsecsElapsed() / 1e6);
    }
    return fastest;
}

QByteArray ordinaryCards(qsizetype size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Card " + QByteArray::number(i) + "\r\nTEL;TYPE=CELL:+4477009" +
                 QByteArray::number(10000 + i % 90000) + "\r\nEND:VCARD\r\n";
    return bytes;
}

QByteArray foldedWithoutColon(qsizetype size)
{
    QByteArray bytes = "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE";
    while (bytes.size() < size)
        bytes += "\r\n x";
    return bytes + "\r\nEND:VCARD\r\n";
}

} // namespace

int main()
{
    // As the program sets it (app/main.cpp): the figures are those of the allocator the program runs on.
    tuneAllocator();
    QTextStream out(stdout);
    const QByteArray ordinary = ordinaryCards(Size);
    const QByteArray folded = foldedWithoutColon(Size);
    const double plain = best(5, [&] { parseVCards(ordinary); });
    const double hostile = best(5, [&] { parseVCards(folded); });
    out << "vCard reader, 4.8 MB each (best of 5, ms)\n";
    out << QString::asprintf("  ordinary cards                              %8.1f\n", plain);
    out << QString::asprintf("  one line folded %lld times without ':'  %8.1f   ratio %.2f (goal < 10)\n",
                             static_cast<long long>(folded.count("\r\n x")), hostile, hostile / plain);

    QTemporaryDir dir;
    const QString vcf = dir.filePath(QStringLiteral("big.vcf"));
    QFile file(vcf);
    if (!file.open(QIODevice::WriteOnly) || file.write(ordinaryCards(10 * Size)) < 0)
        return 1;
    file.close();
    int32_t cancel = 0;
    QElapsedTimer sinceStop;
    ImportOutcome outcome;
    QThread* worker = QThread::create([&] {
        outcome = importFromAddressBook(dir.filePath(QStringLiteral("Derudiz.db3")), vcf,
                                        {5, 104, 116, 102, 1000, 4086}, {}, &cancel);
    });
    worker->start();
    QThread::msleep(200);
    sinceStop.start();
    std::atomic_ref<int32_t>(cancel).store(1);
    worker->wait();
    const double stopped = sinceStop.nsecsElapsed() / 1e6;
    delete worker;
    out << QString::asprintf("  48 MB import stopped after 200 ms: ended %.1f ms after the stop (goal < 100), "
                             "%s, %d inserted\n",
                             stopped, outcome.cancelled ? "cancelled" : "NOT cancelled", outcome.counts.succeeded);
    return 0;
}
