#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

namespace quendle::test {

// A selection in memory. A string set on it is one item of type "text/plain". `whole` says
// whether a copy of it can be read whole.
class FakePasteboard final : public Pasteboard {
public:
    QList<PasteboardItem> contents;
    bool whole = true;
    int readCount = 0;
    int requests = 0;
    int writes = 0;

    QCoro::Task<PasteboardCopy> copy() override
    {
        ++readCount;
        co_return PasteboardCopy { contents, whole };
    }
    void clearContents() override
    {
        ++writes;
        contents.clear();
    }
    void setString(const QString& text) override
    {
        ++writes;
        requests = 0;
        contents = { PasteboardItem { { { QStringLiteral("text/plain"), text.toUtf8() } } } };
    }
    int stringRequests() const override { return requests; }
    void writeItems(const QList<PasteboardItem>& items) override
    {
        ++writes;
        contents = items;
    }

    // The plain text on it, as a paste would take it: a request that its owner sees.
    QString pasted()
    {
        ++requests;
        return string();
    }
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
