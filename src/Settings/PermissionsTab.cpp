#include "PermissionsTab.h"

#include "DesignSystem/Card.h"
#include "DesignSystem/CardDivider.h"
#include "Settings/KeptFocus.h"
#include "Settings/PermissionRow.h"
#include "Settings/PermissionsModel.h"

#include <QGuiApplication>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quendle {

PermissionsTab::PermissionsTab(std::function<void()> returnToSettings, QWidget* parent)
    : QWidget(parent)
    , m_model(std::make_unique<PermissionsModel>(std::move(returnToSettings)))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last because rebuild() inserts the card at index 0, which holds the card
    // at the top.
    column->addStretch(1);
    connect(m_model.get(), &PermissionsModel::statesChanged, this, &PermissionsTab::rebuild);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && isVisible())
                m_model->refresh();
        });
    rebuild();
}

// Defined here because destroying the unique_ptr needs the complete PermissionsModel, which the
// header only declares.
PermissionsTab::~PermissionsTab() = default;

void PermissionsTab::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // starts no reading here.
    if (!event->spontaneous())
        m_model->refresh();
    QWidget::showEvent(event);
}

// A row's button may be the one whose click led here: the old card goes once its events are
// done, and the focus stays with the same button or its nearest neighbour.
void PermissionsTab::rebuild()
{
    const KeptFocus focus(*this);
    if (m_card) {
        m_card->hide();
        m_card->setParent(nullptr);
        m_card->deleteLater();
    }
    auto* card = new Card;
    bool first = true;
    for (const Permission permission : Permission::allCases()) {
        if (!first)
            card->addRow(new CardDivider);
        first = false;
        auto* row = new PermissionRow(
            permission, m_model->state(permission),
            [this, permission] { m_model->request(permission); },
            [this, permission] { m_model->openSettings(permission); });
        if (m_model->lacksSettingsPage(permission))
            row->showWhereToLook();
        card->addRow(row);
    }
    m_card = card;
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, card);
    card->show();
    focus.restore(*this);
}

} // namespace quendle
