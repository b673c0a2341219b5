#include "UpdateHandover.h"

#include "Platform/Bundle/ApplicationBundle.h"
#include "Platform/Bundle/StagingFolders.h"
#include "Support/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quendle {

namespace {

const QString predecessorOption = QStringLiteral("--handover-from");
const QString reportOption = QStringLiteral("--handover-report");
const QString failedOption = QStringLiteral("--update-failed");
const QByteArray startedWord = QByteArrayLiteral("started\n");
constexpr unsigned long pollMs = 100;

bool isRunning(qint64 processId)
{
    return kill(pid_t(processId), 0) == 0 || errno == EPERM;
}

// Started as a child of this process, so that its end and how it ended are known.
std::optional<pid_t> spawn(const QString& program, const QStringList& arguments)
{
    QList<QByteArray> encoded { QFile::encodeName(program) };
    for (const QString& argument : arguments)
        encoded.append(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, encoded.first().constData(), nullptr, nullptr, argv.data(), environ)
        != 0)
        return std::nullopt;
    return child;
}

bool reported(const QString& report)
{
    QFile file(report);
    return file.open(QIODevice::ReadOnly) && file.read(64) == startedWord;
}

QString howItEnded(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("the new version crashed (signal %1)").arg(WTERMSIG(status));
    return QStringLiteral("the new version ended with status %1").arg(WEXITSTATUS(status));
}

// Nothing when the new copy said that it started; else what became of it.
std::optional<QString> awaitWord(pid_t child, const QString& report, Duration silence)
{
    const Duration deadline = Clock::system().monotonicNow() + silence;
    for (;;) {
        if (reported(report))
            return std::nullopt;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return reported(report) ? std::nullopt : std::optional(howItEnded(status));
        if (Clock::system().monotonicNow() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return QStringLiteral("the new version did not say that it started within %1 s")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(silence).count());
        }
        QThread::msleep(pollMs);
    }
}

std::optional<UpdateHandover::Plan> planOf(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(UpdateHandover::superviseOption);
    if (at < 0 || arguments.size() < at + 7)
        return std::nullopt;
    bool pidRead = false;
    bool silenceRead = false;
    UpdateHandover::Plan plan;
    plan.predecessor = arguments[at + 1].toLongLong(&pidRead);
    plan.bundle = arguments[at + 2];
    plan.oldBundle = arguments[at + 3];
    plan.staging = arguments[at + 4];
    plan.sha256 = arguments[at + 5];
    plan.silence = std::chrono::milliseconds(arguments[at + 6].toLongLong(&silenceRead));
    if (!pidRead || !silenceRead)
        return std::nullopt;
    return plan;
}

// The old bundle goes back in the new one's place and starts again; the new one goes with the
// staging folder.
int restore(const UpdateHandover::Plan& plan, const QString& program)
{
    try {
        ApplicationBundle::replace(plan.bundle, plan.oldBundle);
    } catch (const std::exception& error) {
        updateLog().error(QStringLiteral("cannot put the old version back: %1")
                              .arg(QString::fromLocal8Bit(error.what())));
        return 1;
    }
    if (!spawn(program,
            { predecessorOption, QString::number(plan.predecessor), failedOption, plan.sha256 }))
        updateLog().error(QStringLiteral("cannot start the old version again"));
    StagingFolders::remove(plan.staging);
    return 1;
}

} // namespace

const QString UpdateHandover::superviseOption = QStringLiteral("--supervise-update");

QStringList UpdateHandover::supervisorArguments(const Plan& plan)
{
    return { superviseOption, QString::number(plan.predecessor), plan.bundle, plan.oldBundle,
        plan.staging, plan.sha256,
        QString::number(
            std::chrono::duration_cast<std::chrono::milliseconds>(plan.silence).count()) };
}

int UpdateHandover::supervise(const QStringList& arguments)
{
    const std::optional<Plan> plan = planOf(arguments);
    if (!plan) {
        updateLog().error(QStringLiteral("the hand-over was started without its plan"));
        return 2;
    }
    const QString report = QDir(plan->staging).filePath(QStringLiteral("started"));
    const QString program = QDir(plan->bundle).filePath(ApplicationBundle::executablePath);
    const std::optional<pid_t> child = spawn(
        program, { predecessorOption, QString::number(plan->predecessor), reportOption, report });
    const std::optional<QString> failure = child
        ? awaitWord(*child, report, plan->silence)
        : std::optional(QStringLiteral("cannot start the new version"));
    if (!failure) {
        updateLog().log(QStringLiteral("the new version has started"));
        StagingFolders::remove(plan->staging);
        return 0;
    }
    updateLog().error(QStringLiteral("install failed: %1").arg(*failure));
    return restore(*plan, program);
}

UpdateHandover::Start UpdateHandover::startOf(const QStringList& arguments)
{
    Start start;
    const auto valueOf = [&](const QString& option) {
        const qsizetype at = arguments.indexOf(option);
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
    };
    bool read = false;
    const qint64 predecessor = valueOf(predecessorOption).toLongLong(&read);
    if (read)
        start.predecessor = predecessor;
    start.report = valueOf(reportOption);
    start.failedSha256 = valueOf(failedOption);
    return start;
}

void UpdateHandover::waitForPredecessor(qint64 processId, Duration bound)
{
    const Duration deadline = Clock::system().monotonicNow() + bound;
    while (isRunning(processId) && Clock::system().monotonicNow() < deadline)
        QThread::msleep(pollMs);
}

void UpdateHandover::reportStarted(const QString& report)
{
    QSaveFile file(report);
    if (!file.open(QIODevice::WriteOnly) || file.write(startedWord) != startedWord.size()
        || !file.commit())
        updateLog().error(
            QStringLiteral("cannot report the start to the hand-over: %1").arg(file.errorString()));
}

} // namespace quendle
