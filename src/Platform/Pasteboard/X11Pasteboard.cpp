#include "X11Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace quendle {

namespace {

constexpr auto perFormatLimit = std::chrono::milliseconds(500);
constexpr auto totalLimit = std::chrono::seconds(2);

// X offers text under several names that Qt derives from its one "text/plain" (UTF-8); the
// best of them becomes that format, and Qt offers the others again from it.
QByteArray plainText(const QMap<QString, QByteArray>& data)
{
    if (data.contains(QStringLiteral("UTF8_STRING")))
        return data.value(QStringLiteral("UTF8_STRING"));
    if (data.contains(QStringLiteral("text/plain")))
        return data.value(QStringLiteral("text/plain"));
    // STRING is Latin-1, so it is converted: the byte E9 becomes the UTF-8 pair C3 A9.
    if (data.contains(QStringLiteral("STRING")))
        return QString::fromLatin1(data.value(QStringLiteral("STRING"))).toUtf8();
    return {};
}

bool isDerivedText(const QString& target)
{
    static const QStringList names { QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"),
        QStringLiteral("TEXT"), QStringLiteral("COMPOUND_TEXT"), QStringLiteral("text/plain") };
    return names.contains(target);
}

QMimeData* mimeDataFor(const QList<PasteboardItem>& items)
{
    QMap<QString, QByteArray> data;
    QStringList order;
    for (const PasteboardItem& item : items) {
        for (const auto& [type, bytes] : item.representations) {
            if (data.contains(type))
                continue;
            data.insert(type, bytes);
            order.append(type);
        }
    }
    auto* mime = new QMimeData;
    bool textWritten = false;
    for (const QString& type : order) {
        // The first text name met decides where "text/plain" stands in the order: UTF8_STRING,
        // text/html, STRING is written as text/plain, text/html.
        if (!isDerivedText(type)) {
            mime->setData(type, data.value(type));
        } else if (!textWritten) {
            mime->setData(QStringLiteral("text/plain"), plainText(data));
            textWritten = true;
        }
    }
    return mime;
}

// Text that counts the times its data is asked for: Qt asks it for every program that reads
// the selection, this one included, when it serves the request.
class ServedText final : public QMimeData {
public:
    ServedText(const QString& text, std::shared_ptr<std::atomic<int>> requests)
        : m_requests(std::move(requests))
    {
        setText(text);
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        ++*m_requests;
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::shared_ptr<std::atomic<int>> m_requests;
};

QClipboard::Mode modeOf(X11Pasteboard::Selection selection)
{
    return selection == X11Pasteboard::Selection::primary ? QClipboard::Selection
                                                          : QClipboard::Clipboard;
}

const char* atomOf(X11Pasteboard::Selection selection)
{
    return selection == X11Pasteboard::Selection::primary ? "PRIMARY" : "CLIPBOARD";
}

} // namespace

X11Pasteboard::X11Pasteboard(Selection selection, Clock& clock)
    : m_mode(modeOf(selection))
    , m_reader(atomOf(selection), clock, perFormatLimit, totalLimit)
{
}

QCoro::Task<PasteboardCopy> X11Pasteboard::copy()
{
    // While the reader waits, the event loop answers it when the selection is our own.
    const X11SelectionReader reader = m_reader;
    co_return co_await QtConcurrent::run([reader] { return reader.read(); });
}

void X11Pasteboard::clearContents()
{
    QGuiApplication::clipboard()->clear(m_mode);
}

void X11Pasteboard::setString(const QString& text)
{
    m_requests = std::make_shared<std::atomic<int>>(0);
    QGuiApplication::clipboard()->setMimeData(new ServedText(text, m_requests), m_mode);
}

int X11Pasteboard::stringRequests() const
{
    return m_requests ? m_requests->load() : 0;
}

void X11Pasteboard::writeItems(const QList<PasteboardItem>& items)
{
    QGuiApplication::clipboard()->setMimeData(mimeDataFor(items), m_mode);
}

} // namespace quendle
