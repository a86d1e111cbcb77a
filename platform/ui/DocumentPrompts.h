#pragma once

// The questions and panels of the document framework. The framework asks through this interface
// so that tests answer it directly instead of clicking modal boxes.

#include <QString>
#include <QStringList>

class QWidget;

namespace kestora::platform {

class Document;
struct DocumentType;

class DocumentPrompts {
public:
    enum class SaveAnswer { Save, DontSave, Cancel };

    virtual ~DocumentPrompts();

    // "Do you want to save the changes you made in the document “%@”?"
    virtual SaveAnswer askToSaveChanges(Document &document) = 0;
    // "Do you want to revert to the most recently saved version of the document “%@”?"
    virtual bool confirmRevert(Document &document) = 0;
    // The save panel for document, offering type; an empty text when cancelled. The path may
    // lack the type's extension (the framework adds it).
    virtual QString chooseSavePath(Document &document, const DocumentType &type) = 0;
    // The open panel; the chosen files, none when cancelled.
    virtual QStringList chooseFilesToOpen(QWidget *parent, const QStringList &filters) = 0;
    // An alert with one button; parent (may be null) is the window it belongs to.
    virtual void showAlert(QWidget *parent, const QString &title, const QString &message) = 0;
};

// The prompts as window-modal message boxes and file dialogs.
class DialogPrompts : public DocumentPrompts {
public:
    SaveAnswer askToSaveChanges(Document &document) override;
    bool confirmRevert(Document &document) override;
    QString chooseSavePath(Document &document, const DocumentType &type) override;
    QStringList chooseFilesToOpen(QWidget *parent, const QStringList &filters) override;
    void showAlert(QWidget *parent, const QString &title, const QString &message) override;
};

} // namespace kestora::platform
