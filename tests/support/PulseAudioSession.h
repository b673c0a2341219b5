#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quendle::test {

// The PulseAudio server of the test session, driven through pactl and paplay.
class PulseAudioSession {
public:
    // Standard output of a finished command; nothing when it failed or took longer than 20 s.
    static std::optional<QString> run(const QString& program, const QStringList& arguments);

    // The loaded module's index.
    static std::optional<int> loadModule(const QString& name, const QStringList& arguments);
    static bool unloadModule(int index);
    // The module that made the source or sink `deviceName` (by its "source_name=" or
    // "sink_name=" argument).
    static std::optional<int> moduleOf(const QString& deviceName);
    static bool setDefaultSource(const QString& name);
    static QString defaultSource();

    // Starts playing `wavPath` into the sink `sink`; the caller waits for the process.
    static std::unique_ptr<QProcess> startPlaying(const QString& sink, const QString& wavPath);
};

} // namespace quendle::test
