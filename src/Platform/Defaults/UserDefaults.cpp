#include "UserDefaults.h"

#include "Support/AtomicFile.h"
#include "Support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace quendle {

namespace {

const QString dataKey = QStringLiteral("base64");
const QString dateKey = QStringLiteral("date");

// What identifies one version of the file without reading it: an edit in place changes the
// time or the size, a replacement (our own atomic write, most editors) changes the inode.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    static FileStamp of(const QString& path)
    {
        struct stat info { };
        // Any stat failure gives the default stamp, so two looks at a missing file compare equal
        // and nothing is read again.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        return { true, info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
            info.st_mtim.tv_nsec };
    }

    bool operator==(const FileStamp&) const = default;
};

std::optional<QByteArray> dataIn(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // Exactly one member is required, so an object such as {"base64": "AA==", "x": 1} stays an
    // ordinary map.
    if (object.size() != 1 || !object.value(dataKey).isString())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        object.value(dataKey).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QDateTime> dateIn(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue milliseconds = object.value(dateKey);
    if (object.size() != 1 || !milliseconds.isDouble() || !std::isfinite(milliseconds.toDouble()))
        return std::nullopt;
    // A fraction is rounded to the nearest millisecond: 1500.6 becomes 1501.
    return QDateTime::fromMSecsSinceEpoch(std::llround(milliseconds.toDouble()), Qt::UTC);
}

// Data and dates are objects in JSON, so they are tried before the type switch, which would turn
// them into maps. Elements recurse, so [{"date": 0}] becomes a list holding one QDateTime at the
// epoch.
QVariant variantOf(const QJsonValue& value)
{
    if (const auto data = dataIn(value))
        return *data;
    if (const auto date = dateIn(value))
        return *date;
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray())
            list.append(variantOf(element));
        return list;
    }
    case QJsonValue::Object: {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), variantOf(it.value()));
        return map;
    }
    // A null inside an array becomes an invalid QVariant and keeps its position.
    default:
        return {};
    }
}

// Parses by the C locale whatever the user's is: "1.5" gives 1.5, "1,5" gives nothing.
std::optional<double> numberIn(const QString& text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

} // namespace

struct UserDefaults::Cache {
    FileStamp stamp;
    QJsonObject values;
    // The stamp of a file that did not parse, so that it is reported once and not at every read.
    std::optional<FileStamp> reportedCorrupt;
    // The file as it stands could not be opened or parsed: a write must not replace it.
    bool unreadable = false;
    // False until the first read; the default stamp equals that of a missing file and could not
    // tell the two apart.
    bool loaded = false;

    // JSON null cannot be stored through the setters; a hand-written null counts as absent.
    std::optional<QJsonValue> value(const QString& key) const
    {
        const auto found = values.constFind(key);
        if (found == values.constEnd() || found->isNull() || found->isUndefined())
            return std::nullopt;
        return *found;
    }
};

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
    , m_cache(std::make_shared<Cache>())
{
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/com.tolmarin.brenvik/defaults.json");
}

const UserDefaults::Cache& UserDefaults::current() const
{
    const FileStamp stamp = FileStamp::of(m_filePath);
    Cache& cache = *m_cache;
    if (cache.loaded && cache.stamp == stamp)
        return cache;
    cache.loaded = true;
    cache.stamp = stamp;
    cache.values = {};
    cache.unreadable = false;
    if (!stamp.exists)
        return cache;
    QString reason;
    try {
        const std::optional<QByteArray> contents = AtomicFile::read(m_filePath, maxFileBytes);
        if (!contents)
            return cache; // gone since the stamp was taken
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(*contents, &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            cache.values = document.object();
            cache.reportedCorrupt.reset();
            return cache;
        }
        reason = document.isNull() ? error.errorString() : QStringLiteral("no JSON object");
    } catch (const AtomicFile::Failure& failure) {
        reason = failure.localizedDescription();
    }
    cache.unreadable = true;
    if (cache.reportedCorrupt != stamp) {
        cache.reportedCorrupt = stamp;
        appLog().error(
            QStringLiteral("defaults file %1 is unreadable (%2); its settings count as absent")
                .arg(m_filePath, reason));
    }
    return cache;
}

QString UserDefaults::unreadableCopyPath(const QDateTime& when) const
{
    const QFileInfo file(m_filePath);
    const QString stem = file.absolutePath() + QLatin1Char('/') + file.completeBaseName()
        + QStringLiteral(".unreadable-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    QString path = stem + suffix;
    // A second copy within the same second gets -2 before the suffix, the next -3, so the name of
    // an existing copy is not used again.
    for (int copy = 2; QFileInfo::exists(path); ++copy)
        path = stem + QLatin1Char('-') + QString::number(copy) + suffix;
    return path;
}

bool UserDefaults::moveUnreadableFileAside() const
{
    const QString aside = unreadableCopyPath(QDateTime::currentDateTime());
    // Renamed as it is, whatever it is: QFile::rename would fall back to copying the file, and
    // reading it is what failed.
    if (::rename(QFile::encodeName(m_filePath).constData(), QFile::encodeName(aside).constData())
        != 0) {
        appLog().error(QStringLiteral("could not move the unreadable defaults file %1 aside to %2: "
                                      "%3; the setting is not written")
                           .arg(m_filePath, aside, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    appLog().log(
        QStringLiteral("moved the unreadable defaults file %1 aside to %2").arg(m_filePath, aside));
    m_cache->unreadable = false;
    return true;
}

void UserDefaults::write(const QString& key, const std::optional<QJsonValue>& value)
{
    const std::lock_guard lock(m_mutex);
    current();
    Cache& cache = *m_cache;
    if (cache.unreadable && !moveUnreadableFileAside())
        return;
    QJsonObject values = cache.values;
    if (value)
        values.insert(key, *value);
    else
        values.remove(key);

    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    try {
        AtomicFile::replace(m_filePath, QJsonDocument(values).toJson(QJsonDocument::Indented));
    } catch (const AtomicFile::Failure& failure) {
        // The store goes on answering what the file holds.
        appLog().error(QStringLiteral("could not write defaults file %1: %2; the file is kept as "
                                      "it was")
                           .arg(m_filePath, failure.localizedDescription()));
        return;
    }
    cache.values = values;
    cache.stamp = FileStamp::of(m_filePath);
    cache.reportedCorrupt.reset();
}

bool UserDefaults::contains(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    return current().value(key).has_value();
}

QVariant UserDefaults::object(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto value = current().value(key);
    return value ? variantOf(*value) : QVariant();
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto value = current().value(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

bool UserDefaults::boolean(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto value = current().value(key);
    if (!value)
        return false;
    if (value->isBool())
        return value->toBool();
    if (value->isDouble())
        return value->toDouble() != 0;
    if (!value->isString())
        return false;
    // The whole string has to match, in either case: "YES" is true, while "on" is neither a listed
    // word nor a number and gives false.
    const QString text = value->toString();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    const auto number = numberIn(text);
    return number && *number != 0;
}

double UserDefaults::doubleValue(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto value = current().value(key);
    if (!value)
        return 0;
    if (value->isDouble())
        return value->toDouble();
    if (value->isBool())
        return value->toBool() ? 1 : 0;
    // Differs from boolean() on words: "true" is no number and gives 0 here.
    if (value->isString())
        return numberIn(value->toString()).value_or(0);
    return 0;
}

std::optional<double> UserDefaults::number(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto value = current().value(key);
    if (!value || !value->isDouble())
        return std::nullopt;
    return value->toDouble();
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto value = current().value(key);
    if (!value || !value->isArray())
        return std::nullopt;
    QStringList strings;
    // One element of another type rejects the whole array; an empty array gives an empty list, not
    // an absent value.
    for (const QJsonValue& element : value->toArray()) {
        if (!element.isString())
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto value = current().value(key);
    return value ? dataIn(*value) : std::nullopt;
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto value = current().value(key);
    return value ? dateIn(*value) : std::nullopt;
}

void UserDefaults::setBool(const QString& key, bool value)
{
    write(key, QJsonValue(value));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    write(key, QJsonValue(value));
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    write(key, QJsonValue(value));
}

void UserDefaults::setStringArray(const QString& key, const QStringList& value)
{
    write(key, QJsonValue(QJsonArray::fromStringList(value)));
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    write(key, QJsonValue(QJsonObject { { dataKey, QString::fromLatin1(value.toBase64()) } }));
}

void UserDefaults::setDate(const QString& key, const QDateTime& value)
{
    // Only the instant is stored, so dateIn returns it in UTC whatever the time zone of the value.
    // A double holds whole milliseconds exactly up to 2 to the power 53.
    write(key,
        QJsonValue(QJsonObject { { dateKey, static_cast<double>(value.toMSecsSinceEpoch()) } }));
}

void UserDefaults::remove(const QString& key)
{
    // Rewrites the file even if the key was absent.
    write(key, std::nullopt);
}

} // namespace quendle
