#pragma once

// The notes sheet of a collection window: the instructions file's name, the collection's four
// Include boxes, the nine contact fields and the notes text. It opens window-modal over the
// document window and closes only through its check of the file name (the button, Return and
// Escape alike), which cleans the name; the document then takes settings().

#include "document/CollectionFile.h"

#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class NotesSheet;
}

class NotesSheet : public QDialog {
    Q_OBJECT

public:
    // Shows an alert with the one button "OK" over the sheet and waits for it.
    using AlertPresenter = std::function<void(QWidget *parent, const QString &title, const QString &message)>;

    // displayName: the document's, for the alert's title. Without a presenter, alerts are
    // window-modal message boxes.
    NotesSheet(QWidget *documentWindow, const CollectionSettings &settings, const QString &displayName,
               AlertPresenter presenter = {});
    ~NotesSheet() override;

    // showNotes: sized to the document window and shown window-modal (returns at once).
    void showNotes();
    // Per axis the larger of the sheet's minimum size and the window's frame size less 100.
    static QSize contentSizeFor(const QSize &minimumSize, const QSize &windowFrameSize);

    // The controls' values. The check boxes give 1 on, 0 off, -1 mixed.
    CollectionSettings settings() const;
    void setSettings(const CollectionSettings &settings);

    // notesAction: refuses an empty file name while the Include Instructions box is on (the alert
    // comes up and the sheet stays); otherwise writes the cleaned name back and closes the sheet.
    // True when it closed.
    bool notesAction();

    void accept() override; // through notesAction
    void reject() override; // through notesAction: every way out cleans the name

private:
    std::unique_ptr<Ui::NotesSheet> m_ui;
    QString m_displayName;
    AlertPresenter m_presenter;
};
