#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

namespace quendle::test {

// A clipboard in memory. A string set on it is one item of type "text/plain".
class FakePasteboard final : public Pasteboard {
public:
    QList<PasteboardItem> contents;
    int readCount = 0;

    QCoro::Task<QList<PasteboardItem>> items() override
    {
        ++readCount;
        co_return contents;
    }
    void clearContents() override { contents.clear(); }
    void setString(const QString& text) override
    {
        contents = { PasteboardItem { { { QStringLiteral("text/plain"), text.toUtf8() } } } };
    }
    void writeItems(const QList<PasteboardItem>& items) override { contents = items; }

    // The plain text on the clipboard, as a paste would take it.
    QString string() const
    {
        for (const auto& item : contents) {
            for (const auto& [type, data] : item.representations) {
                if (type == QStringLiteral("text/plain"))
                    return QString::fromUtf8(data);
            }
        }
        return {};
    }
};

} // namespace quendle::test
