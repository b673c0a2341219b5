#pragma once

#include "Support/Clock.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace quendle {

// How an installed update takes over from the running program. The old process swaps the
// bundles and ends; a program of the old version, started from the old bundle, starts the new
// copy and keeps the old bundle until the new copy says that it has started. When the new copy
// ends, crashes or stays silent instead, it swaps the old bundle back and starts it, and the
// restored copy tells the user. A copy started so waits for the old process to end, and then
// takes the single instance over without asking it.
class UpdateHandover {
public:
    // What the old process gives the program that hands over.
    struct Plan {
        qint64 predecessor = 0; // the process that makes way
        QString bundle; // where the new bundle is now
        QString oldBundle; // where the old one waits
        QString staging; // the staging folder, which holds the old bundle
        QString sha256; // the archive's checksum, which a restored copy no longer offers
        Duration silence {}; // how long the new copy may take to say that it started
    };

    // How a copy of the program was started by a hand-over.
    struct Start {
        std::optional<qint64> predecessor; // the process to wait for
        QString report; // where to say that it has started, if anywhere
        QString failedSha256; // the update that could not be installed, if any
    };

    static const QString superviseOption;
    // The arguments, after the program, that start the program that hands over.
    static QStringList supervisorArguments(const Plan& plan);
    // Runs the hand-over in its own process; returns its exit status.
    static int supervise(const QStringList& arguments);

    static Start startOf(const QStringList& arguments);
    // Returns once the process has ended, or after `bound`.
    static void waitForPredecessor(qint64 processId, Duration bound = predecessorWait);
    // The new copy's word: written once its start-up is over, its single instance claimed.
    static void reportStarted(const QString& report);

    static constexpr Duration predecessorWait = std::chrono::seconds(10);
    // Beyond the wait for the old process, time enough for a start-up on a busy machine.
    static constexpr Duration silence = std::chrono::seconds(60);
};

} // namespace quendle
