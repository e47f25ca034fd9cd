#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// For the start-up bench, in the program and in its yardstick (an empty window): once `window` has been
// painted for the first time, prints "painted <resident kB> <anonymous kB>" on standard output; 3 s later,
// when the work that follows the first paint is done and the program idles, "idle <resident kB> <anonymous
// kB>", and leaves the event loop. Anonymous memory (RssAnon) is the heap and the threads' stacks: what the
// program allocated itself, as opposed to the libraries and files it maps.
class StartupProbe : public QObject
{
public:
    static constexpr int IdleAfterMs = 3000;

    static void watch(QWidget* window) { window->installEventFilter(new StartupProbe(window)); }

    struct Memory {
        long residentKb = -1;
        long anonymousKb = -1;
    };

    static Memory memory()
    {
        Memory m;
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return m;
        const auto kb = [](const QByteArray& line, int skip) {
            return line.mid(skip).trimmed().split(' ')[0].toLong();
        };
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                m.residentKb = kb(line, 6);
            else if (line.startsWith("RssAnon:"))
                m.anonymousKb = kb(line, 8);
        }
        return m;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            // After this paint has reached the screen.
            QTimer::singleShot(0, [] { report("painted"); });
            QTimer::singleShot(IdleAfterMs, [] {
                report("idle");
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;

    static void report(const char* when)
    {
        const Memory m = memory();
        std::printf("%s %ld %ld\n", when, m.residentKb, m.anonymousKb);
        std::fflush(stdout);
    }

    bool m_done = false;
};
