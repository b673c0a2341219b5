#pragma once

#include <QString>

namespace quendle::test {

// The folder of the source tree and of the build, for fixtures and helper programs.
QString sourcePath(const QString& relative);
QString binaryPath(const QString& relative);

} // namespace quendle::test
