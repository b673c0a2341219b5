#include "Platform/Secrets/LibsecretStore.h"

#include <libsecret/secret.h>
#include <memory>
#include <mutex>
#include <vector>

namespace quendle {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorRef = std::unique_ptr<GError, GErrorFree>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValueRef = std::unique_ptr<SecretValue, SecretValueUnref>;

// Matching ignores the schema's name, so items stored under any schema (or none, as
// secret-tool stores them) with the same two attributes are ours.
const SecretSchema& itemSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s {};
        s.name = "com.tolmarin.brenvik.Secret";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        s.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
        s.attributes[2] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
        return s;
    }();
    return schema;
}

// A failure of the bus (no session bus, nobody owning the Secret Service's name, no answer)
// means no store answers; what the service itself reports keeps its meaning; the rest is an
// internal error. The message is the one GLib gives, without the D-Bus error name in front.
SecretStatus statusOf(GError* raw)
{
    if (!raw)
        return { SecretStatus::internalError, std::nullopt };
    const ErrorRef error(raw);
    g_dbus_error_strip_remote_error(error.get());
    const auto message = QString::fromUtf8(error->message);
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return { SecretStatus::locked, message };
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)
        return { SecretStatus::notAvailable, message };
    return { SecretStatus::internalError, message };
}

// A GLib cancellable that follows the caller's token, so a call in flight on the bus ends
// once nobody waits for it.
class Cancellable {
public:
    explicit Cancellable(const CancelToken& abandoned)
        : m_cancellable(g_cancellable_new(), GObjectUnref())
        , m_registration(abandoned.onCancel(
              [cancellable = m_cancellable] { g_cancellable_cancel(cancellable.get()); }))
    {
    }
    GCancellable* get() const { return m_cancellable.get(); }

private:
    std::shared_ptr<GCancellable> m_cancellable;
    CancelToken::Registration m_registration;
};

SecretStatus lockedStatus()
{
    return { SecretStatus::locked, QStringLiteral("The default collection is locked") };
}

std::unique_ptr<GHashTable, HashTableUnref> attributesOf(const SecretItemId& item)
{
    const auto service = item.service.toUtf8();
    const auto account = item.account.toUtf8();
    return std::unique_ptr<GHashTable, HashTableUnref>(secret_attributes_build(
        &itemSchema(), "service", service.constData(), "account", account.constData(), nullptr));
}

ValueRef valueOf(const QByteArray& secret)
{
    return ValueRef(secret_value_new(secret.constData(), secret.size(), "text/plain"));
}

// The default collection of a freshly opened service connection, provided it is unlocked.
struct DefaultCollection {
    GRef<SecretService> service;
    GRef<SecretCollection> collection;
    SecretStatus status;
};

GRef<SecretService> openService(
    bool transfersSecrets, const Cancellable& cancellable, GError** error)
{
    const auto flags = transfersSecrets ? SECRET_SERVICE_OPEN_SESSION : SECRET_SERVICE_NONE;
    return GRef<SecretService>(
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, flags, cancellable.get(), error));
}

// The default collection through `service` (a fresh connection when none is given), provided it
// is unlocked.
DefaultCollection openDefaultCollection(
    bool transfersSecrets, const Cancellable& cancellable, SecretService* service = nullptr)
{
    DefaultCollection result;
    GError* error = nullptr;
    if (service)
        result.service.reset(static_cast<SecretService*>(g_object_ref(service)));
    else
        result.service = openService(transfersSecrets, cancellable, &error);
    if (!result.service) {
        result.status = statusOf(error);
        return result;
    }
    result.collection.reset(secret_collection_for_alias_sync(result.service.get(),
        SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable.get(), &error));
    if (error)
        result.status = statusOf(error);
    else if (!result.collection)
        result.status = { SecretStatus::noDefaultCollection,
            QStringLiteral("The Secret Service has no default collection") };
    else if (secret_collection_get_locked(result.collection.get()))
        result.status = lockedStatus();
    return result;
}

struct Matches {
    DefaultCollection store; // items do not keep their service connection alive
    std::vector<GRef<SecretItem>> items;
    SecretStatus status;
};

// Every unlocked item of the collection with the item's two attributes; a locked match fails
// the whole search, since reaching it would need a prompt.
void search(
    Matches& result, const SecretItemId& item, bool loadSecrets, const Cancellable& cancellable)
{
    GError* error = nullptr;
    const auto flags = static_cast<SecretSearchFlags>(
        SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : SECRET_SEARCH_NONE));
    const auto attributes = attributesOf(item);
    GList* found = secret_collection_search_sync(result.store.collection.get(), &itemSchema(),
        attributes.get(), flags, cancellable.get(), &error);
    if (error) {
        g_list_free_full(found, g_object_unref);
        result.status = statusOf(error);
        return;
    }
    for (GList* link = found; link; link = link->next)
        result.items.emplace_back(static_cast<SecretItem*>(link->data));
    g_list_free(found);
    for (const auto& match : result.items) {
        if (secret_item_get_locked(match.get()))
            result.status = lockedStatus();
    }
    if (result.status.isSuccess() && result.items.empty())
        result.status = SecretStatus::notFound();
}

Matches searchDefaultCollection(const SecretItemId& item, bool transfersSecrets,
    const Cancellable& cancellable, SecretService* service = nullptr)
{
    Matches result;
    result.store = openDefaultCollection(transfersSecrets, cancellable, service);
    result.status = result.store.status;
    if (result.status.isSuccess())
        search(result, item, transfersSecrets, cancellable);
    return result;
}

// The connection of the reads, with its encrypted session, kept from one read to the next:
// opening them costs far more than the read itself. A read that fails on it is made once more
// on a fresh connection, which is then kept, so a service that stopped, restarted or changed is
// seen as a read on a connection of its own would see it. Writes keep a connection each.
class ReadConnection {
public:
    Matches search(const SecretItemId& item, bool loadSecrets, const Cancellable& cancellable)
    {
        if (const GRef<SecretService> kept = current()) {
            Matches matches = searchDefaultCollection(item, loadSecrets, cancellable, kept.get());
            if (matches.status.isSuccess() || matches.status.code == SecretStatus::itemNotFound
                || g_cancellable_is_cancelled(cancellable.get()))
                return matches;
        }
        GError* error = nullptr;
        GRef<SecretService> fresh = openService(true, cancellable, &error);
        if (!fresh) {
            replace(nullptr);
            Matches failed;
            failed.status = statusOf(error);
            return failed;
        }
        replace(static_cast<SecretService*>(g_object_ref(fresh.get())));
        return searchDefaultCollection(item, loadSecrets, cancellable, fresh.get());
    }

private:
    GRef<SecretService> current()
    {
        const std::lock_guard lock(m_mutex);
        return GRef<SecretService>(
            m_service ? static_cast<SecretService*>(g_object_ref(m_service.get())) : nullptr);
    }
    void replace(SecretService* service)
    {
        const std::lock_guard lock(m_mutex);
        m_service.reset(service);
    }

    std::mutex m_mutex;
    GRef<SecretService> m_service;
};

ReadConnection& readConnection()
{
    static ReadConnection* const connection = new ReadConnection;
    return *connection;
}

} // namespace

SecretStatus LibsecretStore::find(const SecretItemId& item, const CancelToken& abandoned)
{
    return readConnection().search(item, false, Cancellable(abandoned)).status;
}

SecretData LibsecretStore::copyData(const SecretItemId& item, const CancelToken& abandoned)
{
    const auto matches = readConnection().search(item, true, Cancellable(abandoned));
    if (!matches.status.isSuccess())
        return { matches.status, std::nullopt };
    const ValueRef value(secret_item_get_secret(matches.items.front().get()));
    if (!value)
        return { SecretStatus::ok(), std::nullopt };
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return { SecretStatus::ok(), QByteArray(bytes, static_cast<qsizetype>(length)) };
}

SecretStatus LibsecretStore::update(
    const SecretItemId& item, const QByteArray& secret, const CancelToken& abandoned)
{
    const Cancellable cancellable(abandoned);
    const auto matches = searchDefaultCollection(item, true, cancellable);
    if (!matches.status.isSuccess())
        return matches.status;
    const auto value = valueOf(secret);
    for (const auto& match : matches.items) {
        GError* error = nullptr;
        if (!secret_item_set_secret_sync(match.get(), value.get(), cancellable.get(), &error))
            return statusOf(error);
    }
    return SecretStatus::ok();
}

SecretStatus LibsecretStore::add(
    const SecretItemId& item, const QByteArray& secret, const CancelToken& abandoned)
{
    const Cancellable cancellable(abandoned);
    const auto store = openDefaultCollection(true, cancellable);
    if (!store.status.isSuccess())
        return store.status;
    const auto attributes = attributesOf(item);
    const auto label = QStringLiteral("%1 %2").arg(item.service, item.account).toUtf8();
    GError* error = nullptr;
    const GRef<SecretItem> created(secret_item_create_sync(store.collection.get(), &itemSchema(),
        attributes.get(), label.constData(), valueOf(secret).get(), SECRET_ITEM_CREATE_NONE,
        cancellable.get(), &error));
    return created ? SecretStatus::ok() : statusOf(error);
}

SecretStatus LibsecretStore::remove(const SecretItemId& item, const CancelToken& abandoned)
{
    const Cancellable cancellable(abandoned);
    const auto matches = searchDefaultCollection(item, false, cancellable);
    if (!matches.status.isSuccess())
        return matches.status;
    for (const auto& match : matches.items) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(match.get(), cancellable.get(), &error))
            return statusOf(error);
    }
    return SecretStatus::ok();
}

} // namespace quendle
