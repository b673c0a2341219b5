/*
 * Controls a PulseAudio server through its command line tools. The pactl calls go through one
 * blocking helper that turns any failure into an empty optional, and the other methods parse its
 * output or just test that it succeeded. Playback is the exception: it is left running for the
 * caller.
 */
#include "PulseAudioSession.h"

#include <QRegularExpression>

namespace quendle::test {

std::optional<QString> PulseAudioSession::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started, runs past 20 seconds, crashes or exits with an error gives
    // no value. Success with no output still gives an empty string, which is why unloadModule
    // checks has_value().
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<int> PulseAudioSession::loadModule(const QString& name, const QStringList& arguments)
{
    const auto output = run(
        QStringLiteral("pactl"), QStringList { QStringLiteral("load-module"), name } + arguments);
    bool ok = false;
    // pactl prints the new module's index and a newline; output that is not a number counts as
    // failure.
    const int index = output ? output->trimmed().toInt(&ok) : 0;
    return ok ? std::optional(index) : std::nullopt;
}

bool PulseAudioSession::unloadModule(int index)
{
    return run(QStringLiteral("pactl"), { QStringLiteral("unload-module"), QString::number(index) })
        .has_value();
}

std::optional<int> PulseAudioSession::moduleOf(const QString& deviceName)
{
    const auto output = run(QStringLiteral("pactl"),
        { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules") });
    if (!output)
        return std::nullopt;
    // The name is escaped so that its dots match literally, and it must end at a space or the
    // line's end: "mic" finds source_name=mic but not source_name=mic2.
    const QRegularExpression argument(QStringLiteral("\\b(source|sink)_name=%1(\\s|$)")
                                          .arg(QRegularExpression::escape(deviceName)));
    for (const QString& line : output->split(QLatin1Char('\n'))) {
        if (!argument.match(line).hasMatch())
            continue;
        bool ok = false;
        // In the short listing the index is the first tab-separated column.
        const int index = line.section(QLatin1Char('\t'), 0, 0).toInt(&ok);
        if (ok)
            return index;
    }
    return std::nullopt;
}

bool PulseAudioSession::setDefaultSource(const QString& name)
{
    return run(QStringLiteral("pactl"), { QStringLiteral("set-default-source"), name }).has_value();
}

QString PulseAudioSession::defaultSource()
{
    // An empty string stands for a failed query.
    return run(QStringLiteral("pactl"), { QStringLiteral("get-default-source") })
        .value_or(QString())
        .trimmed();
}

std::unique_ptr<QProcess> PulseAudioSession::startPlaying(
    const QString& sink, const QString& wavPath)
{
    // Returns without waiting for the start or the end. The caller must keep the object while the
    // sound plays, because destroying a QProcess kills its program.
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("paplay"), { QStringLiteral("-d"), sink, wavPath });
    return process;
}

} // namespace quendle::test
