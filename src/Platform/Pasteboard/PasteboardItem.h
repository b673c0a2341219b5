#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace quendle {

// One item of the clipboard: every type it declares that could be read, with that type's data,
// in the order the owner declared them.
struct PasteboardItem {
    QList<std::pair<QString, QByteArray>> representations;

    bool operator==(const PasteboardItem&) const = default;
};

} // namespace quendle
