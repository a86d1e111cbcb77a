#pragma once

// Whether each command of a collection window may run now: one rule set for its menu items, its
// toolbar items and its buttons, decided by the command's action ("collectFiles:", …). Menus ask
// as they open, the toolbar after every user event and after every change the window shows.

#include "model/KSDocFile.h"

#include <QString>

#include <optional>

class MyDocument;
class ToolbarItem;

// What the rules read of the window and its document.
class DocumentValidationState {
public:
    virtual ~DocumentValidationState();
    virtual const KSDocFileList &docFiles() const = 0;
    virtual const KSDocFileList &collFiles() const = 0;
    // The selected entries of the documents outline, each once, in row order.
    virtual KSDocFileList selectedItems() const = 0;
    virtual KSDocFileRef currDocFile() const = 0;
    // The info pane is hidden (collapsed in its split view, or not there at all).
    virtual bool infoViewIsCollapsed() const = 0;
    virtual bool imageFlowIsVisible() const = 0;
    // A scan or collect of the document is running or queued.
    virtual bool runIsUnderWay() const = 0;
    // The document waits for its runs to end before it closes.
    virtual bool isWaitingForRuns() const = 0;
};

// The state of a document and its window as they are.
class MyDocumentValidationState : public DocumentValidationState {
public:
    explicit MyDocumentValidationState(const MyDocument &document) : m_document(document) {}
    const KSDocFileList &docFiles() const override;
    const KSDocFileList &collFiles() const override;
    KSDocFileList selectedItems() const override;
    KSDocFileRef currDocFile() const override;
    bool infoViewIsCollapsed() const override;
    bool imageFlowIsVisible() const override;
    bool runIsUnderWay() const override;
    bool isWaitingForRuns() const override;

private:
    const MyDocument &m_document;
};

class DocumentValidation {
public:
    explicit DocumentValidation(const DocumentValidationState &state) : m_state(state) {}

    // validateMenuItem: whether the command of the action may run; actions without a rule may.
    bool validateMenuItem(const QString &action) const;
    // The title a menu item of the action shows now; none when it keeps its own. Only menu
    // items change their titles: a toolbar item of the same action keeps its label.
    std::optional<QString> menuItemTitle(const QString &action) const;
    // validateToolbarItem: by the item's identifier. "AddRemove" enables its remove segment
    // while documents are selected, "SelectView" selects the segment of the view shown; any
    // other item is enabled by the rule of its action.
    bool validateToolbarItem(ToolbarItem &item) const;

    // The selected entries of kind 1, and the selected EPS images.
    KSDocFileList selectedDocuments() const;
    KSDocFileList selectedEpsImages() const;

private:
    const DocumentValidationState &m_state;
};
