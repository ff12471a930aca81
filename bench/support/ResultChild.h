#pragma once
// What the benchmarks that drive their own measuring processes share: the driver
// starts its own program again for each measurement, with arguments that say what to
// measure, and reads back the one line the child prints, "RESULT <field> ...".
// Building what a measurement needs in a child, medians and "--name=value" options
// come with it.

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace benchsupport {

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value of "--name=value" among the program's arguments.
inline std::optional<QString> Option(const QStringList& args, const QString& name) {
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString& a : args)
        if (a.startsWith(prefix)) return a.mid(prefix.size());
    return std::nullopt;
}

// The whole numbers of "--name=a,b,..." among the arguments; `fallback` when absent.
inline std::vector<int> IntListOption(const QStringList& args, const QString& name, const QString& fallback) {
    std::vector<int> values;
    for (const QString& value : Option(args, name).value_or(fallback).split(QLatin1Char(',')))
        values.push_back(value.toInt());
    return values;
}

// Runs this program again with `arguments` to build what a measurement needs, its
// output passed through; false when it failed.
inline bool RunBuilderChild(const QStringList& arguments) {
    QProcess builder;
    builder.setProcessChannelMode(QProcess::ForwardedChannels);
    builder.start(QCoreApplication::applicationFilePath(), arguments);
    return builder.waitForFinished(-1) && builder.exitStatus() == QProcess::NormalExit && builder.exitCode() == 0;
}

// Runs this program again with `arguments` (its standard error passed through) and
// returns the `fields` fields of its result line after "RESULT". A child that fails
// is said on standard error under `bench`, the benchmark's name; one that fails or
// prints anything else gives nullopt.
inline std::optional<QList<QByteArray>> RunResultChild(const char* bench, const QStringList& arguments,
                                                       qsizetype fields) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s failed (exit %d)\n", bench, qPrintable(arguments.join(QLatin1Char(' '))),
                     child.exitCode());
        return std::nullopt;
    }
    QList<QByteArray> line = child.readAllStandardOutput().trimmed().split(' ');
    if (line.size() != fields + 1 || line[0] != "RESULT") return std::nullopt;
    line.removeFirst();
    return line;
}

}  // namespace benchsupport
