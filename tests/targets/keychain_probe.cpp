// Runs one operation of the program's secret store in a process of its own, so a test can give
// it a session without a Secret Service. Usage: keychain_probe SERVICE contains|read|save|remove
// [VALUE]. Prints "true"/"false", the value read, "none", "ok", or "failure: " and the sentence.
#include "Security/KeychainStore.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
QString run(const quendle::KeychainStore& store, const QString& operation, const QString& value)
{
    const quendle::KeychainStore::Account account = quendle::KeychainStore::Account::openAIKey;
    if (operation == QLatin1String("contains"))
        return store.contains(account) ? QStringLiteral("true") : QStringLiteral("false");
    if (operation == QLatin1String("read"))
        return store.read(account).value_or(QStringLiteral("none"));
    if (operation == QLatin1String("save"))
        store.save(value, account);
    else if (operation == QLatin1String("remove"))
        store.remove(account);
    else
        return QStringLiteral("unknown operation");
    return QStringLiteral("ok");
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    QString output;
    try {
        output = run(quendle::KeychainStore(arguments[1]), arguments[2], arguments.value(3));
    } catch (const quendle::KeychainStore::Failure& failure) {
        output = QStringLiteral("failure: ") + failure.localizedDescription();
    }
    std::fputs(output.toUtf8().constData(), stdout);
    return 0;
}
