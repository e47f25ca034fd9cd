#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Appends one line to logs.txt in the working directory:
//   year "/" month "/" day "-" hour ":" minute ":" second "print: " message "\n"
// with every number in decimal without leading zeros (2012/8/31-9:5:7print: create contronl OK).
// The message is written as UTF-8, so ASCII lines are byte for byte what they always were and Chinese
// messages survive. Safe to call from any thread.
void writeLog(const QString& message);

// The line writeLog appends for a message at a moment.
QByteArray logLine(const QDateTime& when, const QString& message);

// Seams for the program and its tests: the clock the log reads, and who is told when logs.txt cannot be
// opened (the program shows a message box; by default a warning goes to stderr).
void setLogClock(std::function<QDateTime()> clock);
void setLogFailureHandler(std::function<void()> handler);

inline constexpr const char* LogFile = "logs.txt";
