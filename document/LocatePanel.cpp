#include "document/LocatePanel.h"

#include "ui_LocatePanel.h"

#include <QPushButton>

LocatePanel::LocatePanel(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::LocatePanel>())
{
    m_ui->setupUi(this);
    for (QPushButton *button : {m_ui->searchButton, m_ui->dontSearchButton})
        connect(button, &QPushButton::clicked, this,
                [this, button] { locatePanelResponse(button->property("tag").toInt()); });
}

LocatePanel::~LocatePanel() = default;

bool LocatePanel::sameSourceOnly() const
{
    return m_ui->locateSameSourceCheck->isChecked();
}

void LocatePanel::locatePanelResponse(int tag)
{
    // QDialog's own codes are 0 and 1; -1 is ours, so done() carries the tag as it is.
    if (tag == -1 || tag == 0 || tag == 1)
        done(tag);
}
