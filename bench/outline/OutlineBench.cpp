// kestora-bench-outline N
//     Shows N documents, each with an Images and a Fonts group of three entries, in an outline
//     on the offscreen platform and prints the median seconds of: "reload-seconds:" (a reload
//     keeping a selection and 100 expanded documents, painted), "typeahead-seconds:" (a key
//     whose text no row holds, so every visible row is searched), "select-seconds:" (expanding
//     the groups of 10 documents and selecting their 60 entries, as a cross-selection does),
//     "reload-all-open-seconds:" (one reload with every document and group open) and
//     "peak-rss-mb:".

#include "bench/PeakMemory.h"
#include "widgets/KSOutlineView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Ownership runs only downwards, from document to entries. A strong parent link would form a cycle
// that is never freed.
struct Node {
    QString name;
    std::weak_ptr<Node> parent;
    std::vector<std::shared_ptr<Node>> children;
};
using NodeRef = std::shared_ptr<Node>;

NodeRef makeNode(const QString &name, const NodeRef &parent)
{
    auto node = std::make_shared<Node>();
    node->name = name;
    node->parent = parent;
    if (parent)
        parent->children.push_back(node);
    return node;
}

class Source : public KSOutlineViewDataSource, public KSOutlineViewDelegate {
public:
    std::vector<NodeRef> top;
    static Node *node(const OutlineItem &item) { return static_cast<Node *>(item.get()); }
    // A null item stands for the root, whose children are the documents; isItemExpandable and
    // parentOfItem dereference the item directly and need a real one.
    const std::vector<NodeRef> &childrenOf(const OutlineItem &item) const { return item ? node(item)->children : top; }
    int numberOfChildrenOfItem(KSOutlineView *, const OutlineItem &item) override
    {
        return static_cast<int>(childrenOf(item).size());
    }
    OutlineItem childOfItem(KSOutlineView *, int index, const OutlineItem &item) override
    {
        return childrenOf(item)[static_cast<size_t>(index)];
    }
    bool isItemExpandable(KSOutlineView *, const OutlineItem &item) override { return !node(item)->children.empty(); }
    QVariant objectValueForTableColumn(KSOutlineView *, const QString &column, const OutlineItem &item) override
    {
        if (column == QLatin1String("name"))
            return node(item)->name;
        if (column == QLatin1String("size"))
            return QStringLiteral("12 KB");
        return {};
    }
    // For a document the weak pointer is empty and lock() gives null, the same value that
    // childrenOf reads as the root.
    OutlineItem parentOfItem(KSOutlineView *, const OutlineItem &item) override { return node(item)->parent.lock(); }
};

double median(std::vector<double> values)
{
    // Sorts its own copy. Seven rounds give index 3, the fourth smallest; an even count would give
    // the upper of the two middle values.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication is constructed, because the constructor picks the platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;

    // Declared before the view, so that it is destroyed after the view that was given its address.
    Source source;
    for (int i = 0; i < n; ++i) {
        NodeRef doc = makeNode(QStringLiteral("Document %1.ai").arg(i), nullptr);
        source.top.push_back(doc);
        NodeRef images = makeNode(QStringLiteral("Images (3)"), doc);
        NodeRef fonts = makeNode(QStringLiteral("Fonts (3)"), doc);
        for (int k = 0; k < 3; ++k) {
            makeNode(QStringLiteral("image %1-%2.tif").arg(i).arg(k), images);
            makeNode(QStringLiteral("Font %1-%2").arg(i).arg(k), fonts);
        }
    }

    KSOutlineView view;
    KSTableColumn name;
    name.identifier = QStringLiteral("name");
    name.cell = KSTableColumn::Cell::ImageAndText;
    KSTableColumn size;
    size.identifier = QStringLiteral("size");
    size.resizable = false;
    view.setTableColumns({name, size});
    view.setDataSource(&source);
    view.setDelegate(&source);
    view.resize(800, 600);
    view.show();
    view.reloadData();
    // Spreads open documents over the list: 10000 documents give step 100 and exactly 100 open
    // ones. Below 200 documents the step is 1 and all are opened.
    for (int i = 0; i < n; i += std::max(1, n / 100))
        view.expandItem(source.top[static_cast<size_t>(i)]);
    view.selectItems({source.top[static_cast<size_t>(n / 2)]}, false);

    std::vector<double> reloads, searches, selects;
    // The view is not reset between rounds: groups opened by the select step stay open, and later
    // reloads start from its selected entries instead of the single document selected above.
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        view.reloadData();
        // repaint() paints before it returns, so the painting falls inside the measured time;
        // update() would only queue it.
        view.viewport()->repaint();
        reloads.push_back(timer.nsecsElapsed() / 1e9);

        timer.restart();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
        QApplication::sendEvent(&view, &key);
        searches.push_back(timer.nsecsElapsed() / 1e9);
        view.setTypeaheadString({});

        timer.restart();
        view.deselectAll();
        std::vector<OutlineItem> entries;
        for (int d = 0; d < 10; ++d) {
            // Stepping by 997 scatters the ten documents: of 10000, round 0 takes 0, 997, 1994 and
            // so on up to 8973, and each later round shifts them by one. The modulo keeps small
            // counts in range, where documents may repeat.
            const NodeRef &doc = source.top[static_cast<size_t>((d * 997 + round) % n)];
            for (const NodeRef &group : doc->children) {
                for (const NodeRef &entry : group->children) {
                    // Works outwards from each entry, so a group is asked to expand three times
                    // and its document six times; the repeated calls count towards the measured
                    // time.
                    view.expandItem(entry);
                    view.expandItem(group);
                    view.expandItem(doc);
                    entries.push_back(entry);
                }
            }
        }
        view.selectItems(entries, true);
        view.scrollRowToVisible(view.rowForItem(entries.back()));
        selects.push_back(timer.nsecsElapsed() / 1e9);
    }
    // A fully open document takes nine rows: itself, two groups and six entries. The reload below
    // is timed once, with no median.
    for (const NodeRef &doc : source.top)
        view.expandItem(doc, true);
    QElapsedTimer timer;
    timer.start();
    view.reloadData();
    view.viewport()->repaint();
    const double allOpen = timer.nsecsElapsed() / 1e9;

    std::printf("rows: %d\n", view.numberOfRows());
    std::printf("reload-all-open-seconds: %.4f\n", allOpen);
    std::printf("reload-seconds: %.4f\n", median(reloads));
    std::printf("typeahead-seconds: %.4f\n", median(searches));
    std::printf("select-seconds: %.4f\n", median(selects));
    std::printf("peak-rss-mb: %.1f\n", kestora::bench::peakRssMb());
    return 0;
}
