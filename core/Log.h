#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Appends one line to logs.txt in the working directory:
//   year "/" month "/" day "-" hour ":" minute ":" second "print: " [level ": "] message "\n"
// with every number in decimal without leading zeros (2012/8/31-9:5:7print: create contronl OK). Lines of
// the normal level carry no level word, so they read as they always did; the others start with "debug: ",
// "warning: " or "error: ". The message is written as UTF-8, so ASCII lines are byte for byte what they
// always were and Chinese messages survive. Safe to call from any thread.
//
// Debug lines (step-by-step traces) are kept only when asked for: CARDSUITE_LOG=debug in the environment, or
// setLogLevel(). The file is kept bounded: once a line would take it past the size limit (1 MiB), logs.txt
// becomes logs.txt.1 (replacing an older one) and a new logs.txt begins. New files are readable by their
// owner only, since card and dialling steps are the user's business.
enum class LogLevel { Debug, Info, Warning, Error };

void writeLog(const QString& message);
void writeLog(LogLevel level, const QString& message);

// The line writeLog appends for a message at a moment.
QByteArray logLine(const QDateTime& when, const QString& message, LogLevel level = LogLevel::Info);

// Seams for the program and its tests: the clock the log reads, and who is told when logs.txt cannot be
// opened (the program shows a message box; by default a warning goes to stderr).
void setLogClock(std::function<QDateTime()> clock);
void setLogFailureHandler(std::function<void()> handler);
// Lines below `minimum` are dropped (default Info, or Debug when CARDSUITE_LOG=debug).
void setLogLevel(LogLevel minimum);
// The size past which logs.txt is rotated (default 1 MiB).
void setLogLimit(qint64 bytes);

inline constexpr const char* LogFile = "logs.txt";
inline constexpr const char* OldLogFile = "logs.txt.1";
