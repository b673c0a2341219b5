/*
 * Reads the clipboard through an X11SelectionReader on a thread pool thread and writes it through
 * QClipboard on the calling thread. Items to be written are first flattened into one QMimeData, in
 * which the several X names for text collapse into a single "text/plain".
 */
#include "X11Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>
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

} // namespace

X11Pasteboard::X11Pasteboard(Clock& clock)
    : m_reader(clock, perFormatLimit, totalLimit)
{
}

QCoro::Task<QList<PasteboardItem>> X11Pasteboard::items()
{
    // While the reader waits, the event loop answers it when the clipboard is our own.
    const X11SelectionReader reader = m_reader;
    // The lambda owns a copy of the reader, so the pool thread does not touch this object; the
    // Clock behind the copy's pointer is still shared.
    const std::optional<PasteboardItem> item
        = co_await QtConcurrent::run([reader] { return reader.readClipboard(); });
    // No owner gives an empty list, while an owner that handed over nothing gives one item without
    // representations.
    if (!item)
        co_return QList<PasteboardItem>();
    co_return QList<PasteboardItem> { *item };
}

void X11Pasteboard::clearContents()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void X11Pasteboard::setString(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void X11Pasteboard::writeItems(const QList<PasteboardItem>& items)
{
    // QClipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mimeDataFor(items), QClipboard::Clipboard);
}

} // namespace quendle
