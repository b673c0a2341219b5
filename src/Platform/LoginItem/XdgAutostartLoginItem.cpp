#include "XdgAutostartLoginItem.h"

#include "Support/AtomicFile.h"
#include "Support/Localized.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

namespace quendle {

namespace {

// The characters that the Desktop Entry specification reserves in an Exec argument.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// An empty argument is quoted too, or it would vanish between the spaces. For example, $5 off
// becomes "\$5 off", while 50% becomes 50%% without quotes.
QString quotedArgument(const QString& argument)
{
    QString escaped;
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (isReserved(c))
            needsQuotes = true;
        // These four are all reserved as well, so a backslash is added only to an argument that
        // ends up in quotes.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    escaped.replace(u'%', QStringLiteral("%%"));
    return needsQuotes ? u'"' + escaped + u'"' : escaped;
}

// The string escapes of a desktop entry's values.
QString escapedValue(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// Reads from left to right, so that a doubled backslash followed by n gives a backslash and an n,
// not a line break. A lone backslash at the end or an unknown escape makes the whole value
// malformed. The escape \s is understood although escapedValue writes spaces as they are.
std::optional<QString> unescapedValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case u's':
            out += u' ';
            break;
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'\\':
            out += u'\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Far above any real desktop entry.
constexpr qint64 maxEntryBytes = 1 << 20;

// The keys of the [Desktop Entry] group; none when there is no entry or it cannot be read
// (another kind of file in its place, which is then not ours either).
std::optional<std::map<QString, QString>> readEntry(const QString& path)
{
    std::optional<QByteArray> contents;
    try {
        contents = AtomicFile::read(path, maxEntryBytes);
    } catch (const AtomicFile::Failure&) {
        return std::nullopt;
    }
    if (!contents)
        return std::nullopt;
    std::map<QString, QString> keys;
    bool inMainGroup = false;
    const QStringList lines = QString::fromUtf8(*contents).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals <= 0)
            continue;
        keys.emplace(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

bool isTrue(const std::map<QString, QString>& keys, const QString& key)
{
    const auto found = keys.find(key);
    return found != keys.end() && found->second == QStringLiteral("true");
}

// Not the opposite of isTrue: a missing key, or a value other than the exact lower-case words, is
// neither true nor false. An entry without the GNOME key therefore still counts as enabled.
bool isFalse(const std::map<QString, QString>& keys, const QString& key)
{
    const auto found = keys.find(key);
    return found != keys.end() && found->second == QStringLiteral("false");
}

} // namespace

QString XdgAutostartLoginItem::defaultFileName()
{
    return QStringLiteral("com.tolmarin.brenvik.desktop");
}

QString XdgAutostartLoginItem::defaultExecutable()
{
    return QCoreApplication::applicationFilePath();
}

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executable, QString fileName)
    : m_executable(std::move(executable))
    , m_fileName(std::move(fileName))
{
}

QString XdgAutostartLoginItem::entryPath() const
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable reads as an empty string, which isn't an absolute path, so this one test
    // covers both cases.
    if (!QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/") + m_fileName;
}

QString XdgAutostartLoginItem::entryText() const
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quendle\n"
                          "Comment=Dictation with a global hotkey\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execValue({ m_executable }));
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    const auto keys = readEntry(entryPath());
    if (!keys || isTrue(*keys, QStringLiteral("Hidden"))
        || isFalse(*keys, QStringLiteral("X-GNOME-Autostart-enabled")))
        return Status::notRegistered;
    const auto exec = keys->find(QStringLiteral("Exec"));
    if (exec == keys->end())
        return Status::notRegistered;
    const auto arguments = execArguments(exec->second);
    // The path must match exactly; an entry that starts a copy of the program from another folder
    // counts as not registered.
    if (!arguments || arguments->isEmpty() || arguments->first() != m_executable)
        return Status::notRegistered;
    return Status::enabled;
}

void XdgAutostartLoginItem::registerItem()
{
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw Failure(
            localized("Could not create the folder %1.").arg(QFileInfo(path).absolutePath()));
    try {
        AtomicFile::replace(path, entryText().toUtf8());
    } catch (const AtomicFile::Failure& failure) {
        throw Failure(
            localized("Could not write %1: %2").arg(path, failure.localizedDescription()));
    }
}

// An entry that is missing, unreadable or malformed, or that starts something else, is left alone
// without an error. Hidden and the GNOME switch aren't looked at, so a switched-off entry of this
// program is removed too.
void XdgAutostartLoginItem::unregister()
{
    const QString path = entryPath();
    const auto keys = readEntry(path);
    if (!keys)
        return;
    const auto exec = keys->find(QStringLiteral("Exec"));
    const auto arguments = exec == keys->end() ? std::nullopt : execArguments(exec->second);
    if (!arguments || arguments->isEmpty() || arguments->first() != m_executable)
        return;
    QFile file(path);
    if (!file.remove())
        throw Failure(localized("Could not remove %1: %2").arg(path, file.errorString()));
}

// The quoting comes first and the value's escapes go over the result, so a backslash in an
// argument is doubled twice: a\b is written as "a\\\\b".
QString XdgAutostartLoginItem::execValue(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted << quotedArgument(argument);
    return escapedValue(quoted.join(u' '));
}

// Undoes the value's escapes first, then splits the text in one pass. Quotes can open and close
// within an argument: a"b c"d is the single argument ab cd.
std::optional<QStringList> XdgAutostartLoginItem::execArguments(const QString& value)
{
    const auto unescaped = unescapedValue(value);
    if (!unescaped)
        return std::nullopt;
    QStringList arguments;
    QString current;
    // Kept apart from the text collected so far, because a pair of quotes with nothing inside is
    // an argument although current is empty.
    bool inArgument = false;
    bool quoted = false;
    const QString& text = *unescaped;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\') {
                // Inside quotes a backslash makes the next character literal, so an escaped quote
                // doesn't close the argument. With nothing after it the value is malformed.
                if (++i == text.size())
                    return std::nullopt;
                current += text[i];
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else if (c == u' ' || c == u'\t') {
            // In a run of spaces only the first ends an argument; the others find none begun and
            // add nothing.
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == u'%') {
            if (i + 1 < text.size() && text[i + 1] == u'%') {
                current += u'%';
                ++i;
                inArgument = true;
            } else {
                // Steps over the code's letter and leaves inArgument as it was, so app %u gives
                // app alone and no empty second argument.
                ++i; // a field code such as %u stands for nothing at login
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    // A quote that was never closed makes the value malformed, so no half-read argument is
    // returned.
    if (quoted)
        return std::nullopt;
    // The last argument has no space after it to end it.
    if (inArgument)
        arguments << current;
    return arguments;
}

} // namespace quendle
