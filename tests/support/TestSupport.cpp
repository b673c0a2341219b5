/*
 * Joins a relative path to the source or build folder compiled in as a macro.
 */
#include "TestSupport.h"

namespace quendle::test {

QString sourcePath(const QString& relative)
{
    return QStringLiteral(QUENDLE_SOURCE_DIR "/") + relative;
}

QString binaryPath(const QString& relative)
{
    return QStringLiteral(QUENDLE_BINARY_DIR "/") + relative;
}

} // namespace quendle::test
