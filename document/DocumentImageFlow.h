#pragma once

// The cover flow of a collection window: the strip of large pictures above the two outlines.
// It shows exactly the rows of the documents outline in their order (documents; under an
// expanded document its Images and Fonts groups; under an expanded group its images or fonts),
// serves them to the KSImageFlowView as its data source, and hands a selection made in the
// strip to the documents outline once the strip comes to rest.
//
// The item list is built once and kept until the entries, their order or their expansion
// change. The list can be rebuilt shorter between the strip's selection and its coming to rest,
// and between the strip's count and its item requests: every index is checked against the list
// as it is then, and one beyond it gives nothing.
//
// Main thread only, except invalidateAndReload, which any thread may call.

#include "model/KSDocFile.h"
#include "widgets/KSImageFlowView.h"

#include <QHash>
#include <QPointer>

#include <cstdint>
#include <limits>

// What the hand-over needs of the documents outline.
class ImageFlowOutline {
public:
    virtual ~ImageFlowOutline();
    // -1 when the entry has no row (not shown, or under a closed parent).
    virtual int rowForItem(const KSDocFileRef &entry) const = 0;
    virtual int selectedRow() const = 0;
    // Selects the row alone (not extending the selection).
    virtual void selectRowAlone(int row) = 0;
    virtual void scrollRowToVisible(int row) = 0;
    // What a click on the row does: the current entry, the drawer and the other outline follow.
    virtual void outlineViewAction() = 0;
};

class DocumentImageFlow : public KSImageFlowDataSource, public KSImageFlowDelegate {
public:
    static constexpr qint64 NoPendingIndex = std::numeric_limits<qint64>::max();

    // docFiles is read each time the list is built; it must outlive this object.
    explicit DocumentImageFlow(const KSDocFileList &docFiles);
    ~DocumentImageFlow() override;

    // The strip shown, with this as its data source and delegate (null: none, as before the
    // window has loaded).
    void setView(KSImageFlowView *view);
    KSImageFlowView *view() const { return m_view; }
    void setOutline(ImageFlowOutline *outline) { m_outline = outline; }

    // The cached list, built when there is none.
    const KSDocFileList &imageFlowItems();
    // The entries shown under parent (the document list for null), depth first through what is
    // expanded.
    static KSDocFileList visibleImageFlowItemsForParent(const KSDocFileRef &parent, const KSDocFileList &docFiles);
    void invalidateImageFlowItems();
    // Drops the list and has the strip reload; from another thread both run on the main thread
    // while the caller waits.
    void invalidateAndReloadImageFlowItems();

    // The entry at the index of the list as it is now; null outside it.
    KSDocFileRef itemAtIndex(qint64 index);
    // The item of the list with the strip identifier; null when none has it.
    KSDocFileRef entryWithImageUID(const QString &imageUID);
    // The strip follows the outline: it moves to the entry when the entry is one of its items
    // (by identity).
    void selectEntry(const KSDocFileRef &entry);

    qint64 pendingSelectedIndex() const { return m_pendingSelectedIndex; }

    // What the strip shows of an entry, from one look at its file.
    static KSImageFlowItem flowItemFor(const KSDocFile &entry);

    // KSImageFlowDataSource
    qint64 numberOfItemsInImageFlow(KSImageFlowView &view) override;
    std::optional<KSImageFlowItem> imageFlowItemAtIndex(KSImageFlowView &view, qint64 index) override;
    // KSImageFlowDelegate
    void imageFlowDidSelectItemAtIndex(KSImageFlowView &view, qint64 index) override;
    void imageFlowWillStabilize(KSImageFlowView &view) override;

private:
    void reloadView();

    const KSDocFileList &m_docFiles;
    KSDocFileList m_items;
    QHash<QString, KSDocFileRef> m_itemsByUID; // made with the list when first asked
    bool m_itemsValid = false;
    qint64 m_pendingSelectedIndex = NoPendingIndex;
    QPointer<KSImageFlowView> m_view;
    ImageFlowOutline *m_outline = nullptr;
};
