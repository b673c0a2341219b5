#pragma once

#include "Update/UpdateAlerts.h"

class QMessageBox;

namespace quendle {

// The updater's alerts as modal message boxes brought to the front of the desktop, since the
// program has no window of its own in front when a check ends.
class MessageBoxAlerts final : public UpdateAlerts {
public:
    void message(const QString& title, const QString& text) override;
    bool ask(const QString& title, const QString& text, const QString& first,
        const QString& second) override;
    void open(const QUrl& page) override;

private:
    static void runInFront(QMessageBox& box);
};

} // namespace quendle
