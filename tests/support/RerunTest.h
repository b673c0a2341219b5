#pragma once

#include <QByteArray>
#include <QStringList>

namespace quendle::test {

// What the child that ran a test once more left behind.
struct Rerun {
    int exitCode = -1;
    QByteArray output; // standard output and error, merged
    bool passed() const { return exitCode == 0 && output.contains("[  PASSED  ] 1 test."); }
};

// Runs the current test once more in a child process of the test program, started through
// `wrapper`: a command that runs its arguments in a world of its own, such as `unshare --mount`
// (a mount that no other process sees) or `strace` (every call it made). Waits for its end.
Rerun rerunCurrentTest(const QStringList& wrapper);
// Runs the current test once more under strace, which writes the calls named in `calls` (as
// strace's "trace=" takes them, say "fsync,rename") to the file `trace`, each with the paths of
// its descriptors: "pid fsync(7</path>) = 0".
Rerun rerunCurrentTestTracing(const QString& calls, const QString& trace);
// Whether this process is such a child.
bool isRerun();
// For a test that mounts: true in the child started under `unshare --mount`, where the test goes
// on; in the test's own process, reruns it there, expects the rerun to pass and returns false.
bool inAMountNamespaceOfItsOwn();

} // namespace quendle::test
