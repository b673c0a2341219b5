/*
 * Publishes the fake server's base URL through one environment variable, in a copy for a child or
 * in this process.
 */
#include "FakeOpenAI.h"

namespace quendle::test {

QProcessEnvironment FakeOpenAI::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral(QUENDLE_OPENAI_BASE_URL_VARIABLE), m_server.baseUrl().toString());
    return base;
}

void FakeOpenAI::nameForThisProcess()
{
    m_named.emplace(QUENDLE_OPENAI_BASE_URL_VARIABLE, m_server.baseUrl().toString().toUtf8());
}

} // namespace quendle::test
