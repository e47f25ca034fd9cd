// The phone book at 10,000 contacts in 50 groups: tree refresh, search, import of a 10,000-card vCard file
// and CSV export, beside the yardstick of the sqlite3 command line inserting the same rows in one
// transaction. Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/bench_phonebook
#include "Allocator.h"
#include "ContactCsv.h"
#include "ContactImport.h"
#include "PhoneBookStore.h"
#include "d_phone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

constexpr int Contacts = 10000;
constexpr int Groups = 50;

// Pads the index to five digits, so i = 7 gives "联系人00007 Contact"; the same name goes into the
// vCard file and the sqlite3 script.
QString nameOf(int i)
{
    return QStringLiteral("联系人%1 Contact").arg(i, 5, 10, QLatin1Char('0'));
}
// "138" plus the index padded to eight digits, so i = 12 gives the 11-digit "13800000012".
QString mobileOf(int i)
{
    return QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
}

// Best of `runs`, in milliseconds.
double best(int runs, const std::function<void()>& work)
{
    // Starting far above any real time makes the first run the fastest so far; with zero runs the
    // result stays 1e18.
    double fastest = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

QByteArray vcards()
{
    QByteArray out;
    for (int i = 0; i < Contacts; ++i) {
        // Each card carries the name twice (FN and N), a mobile, a work number, an e-mail and a
        // note, the same values sqlScript writes as one row.
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + nameOf(i).toUtf8() + "\r\nN:;" + nameOf(i).toUtf8() +
               ";;;\r\nTEL;TYPE=CELL:" + mobileOf(i).toUtf8() + "\r\nTEL;TYPE=WORK:010-" + QByteArray::number(i) +
               "\r\nEMAIL;TYPE=INTERNET:c" + QByteArray::number(i) + "@example.com\r\nNOTE:note " +
               QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    }
    return out;
}

// The same rows as the import writes, as one sqlite3 script in one transaction.
QByteArray sqlScript()
{
    QByteArray out = "create table contacts(id integer, name text, mobile text, office text, home text, email text, "
                     "note text);\nbegin;\n";
    for (int i = 0; i < Contacts; ++i) {
        // Ids start at 1, and the home column stays empty because the cards carry no home number.
        out += "insert into contacts values(" + QByteArray::number(i + 1) + ",'" + nameOf(i).toUtf8() + "','" +
               mobileOf(i).toUtf8() + "','010-" + QByteArray::number(i) + "','','c" + QByteArray::number(i) +
               "@example.com','note " + QByteArray::number(i) + "');\n";
    }
    return out + "commit;\n";
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as a failure, like a failed open.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    // As the program sets it (app/main.cpp): the figures are those of the allocator the program runs on.
    tuneAllocator();
    // A platform the caller already chose is kept; offscreen is only the default.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString vcf = dir.filePath(QStringLiteral("contacts.vcf"));
    const QString sql = dir.filePath(QStringLiteral("contacts.sql"));
    if (!writeFile(vcf, vcards()) || !writeFile(sql, sqlScript())) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }

    // Shared by both timed loops so each run writes a database file of its own name and never
    // finds the rows of an earlier run.
    int run = 0;
    const double yardstick = best(3, [&] {
        QProcess sqlite;
        sqlite.setStandardInputFile(sql);
        sqlite.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("yard%1.db3").arg(run++))});
        sqlite.waitForFinished(-1);
    });
    const double import = best(3, [&] {
        importFromAddressBook(dir.filePath(QStringLiteral("import%1.db3").arg(run++)), vcf,
                              {5, 104, 116, 102, 1000, 4086});
    });

    // The phone book the window shows: the imported contacts spread over 50 groups.
    const QString db = dir.filePath(QStringLiteral("Derudiz.db3"));
    // Built once, untimed, as the data for the store and window measurements below.
    importFromAddressBook(db, vcf, {5, 104, 116, 102, 1000, 4086});
    {
        // Scoped so this store is destroyed at the closing brace, before the measured store opens
        // the same file.
        PhoneBookStore store(db);
        store.open();
        for (int g = 0; g < Groups; ++g)
            store.createGroup(QStringLiteral("Group %1").arg(g));
        // One transaction around the 10,000 membership rows, as the sqlite3 script does with its
        // inserts.
        store.database().transaction();
        // Contact id i + 1 goes to group id i % 50 + 1, so i = 0 and i = 50 land in group 1 and i
        // = 49 in group 50, giving every group 200 members.
        for (int i = 0; i < Contacts; ++i)
            store.addMembership(i + 1, i % Groups + 1);
        store.database().commit();
    }
    PhoneBookStore store(db);
    store.open();
    const double storeRefresh = best(20, [&] {
        store.groups();
        store.memberCounts();
        store.contactCount();
        store.groupContacts(1);
    });
    // "138000012" is the start of mobileOf(i) exactly for i from 1200 to 1299, so the search finds
    // 100 contacts.
    const double storeSearch = best(20, [&] { store.search(QStringLiteral("138000012")); });
    d_phone window(nullptr, db);
    const double windowRefresh = best(20, [&] { window.d_resh(); });
    // The window's search reads its text from this line edit, so the text is set once before the
    // timed clicks.
    window.findChild<QLineEdit*>(QStringLiteral("serchBox"))->setText(QStringLiteral("138000012"));
    const double windowSearch = best(20, [&] { window.on_serchBtn_clicked(); });
    // Read once outside the timing so the CSV figure covers only writing the file.
    const QList<Contact> all = store.contacts();
    QString error;
    const double csv = best(5, [&] { saveContactsCsv(dir.filePath(QStringLiteral("out.csv")), all, &error); });

    QTextStream out(stdout);
    out << "phone book, " << Contacts << " contacts in " << Groups << " groups (best of several runs, ms)\n";
    out << QString::asprintf("  sqlite3 command line, same rows, one transaction  %8.1f\n", yardstick);
    out << QString::asprintf("  import of a %d-card vCard file (read + insert)  %8.1f   ratio %.2f (goal <= 2)\n",
                             Contacts, import, import / yardstick);
    out << QString::asprintf("  tree refresh, store                               %8.2f\n", storeRefresh);
    out << QString::asprintf("  tree refresh, window (tree + 200-row table)       %8.2f   (goal < 16)\n",
                             windowRefresh);
    out << QString::asprintf("  search, store (100 matches)                       %8.2f\n", storeSearch);
    out << QString::asprintf("  search, window                                    %8.2f   (goal < 16)\n", windowSearch);
    out << QString::asprintf("  CSV export of %d contacts                      %8.1f\n", Contacts, csv);
    return 0;
}
