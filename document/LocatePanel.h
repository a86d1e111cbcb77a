#pragma once

// The panel that offers, after one image was located, to look in the same folder for the other
// missing images. Its buttons carry tags: 1 searches, 0 and -1 do not; Esc answers -1.

#include <QDialog>

#include <memory>

namespace Ui {
class LocatePanel;
}

class LocatePanel : public QDialog {
    Q_OBJECT
public:
    explicit LocatePanel(QWidget *parent = nullptr);
    ~LocatePanel() override;

    bool sameSourceOnly() const;
    // locatePanelResponse:: tags -1, 0 and 1 end the panel with that code; others do nothing.
    void locatePanelResponse(int tag);
    void reject() override { locatePanelResponse(-1); }

private:
    std::unique_ptr<Ui::LocatePanel> m_ui;
};
