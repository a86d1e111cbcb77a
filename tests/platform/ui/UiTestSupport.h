/*
 * Lets tests drive the document framework without dialogs or a real file format. TextDocument
 * overrides the reading, writing and window hooks of Document, with switches that make a step fail
 * and counters that show what was called. ScriptedPrompts takes the place of the user: a test
 * fills its queues before the action and reads its records afterwards. applicationTypes supplies
 * the type set without a bundle, and its type names are the ones readFromFile tells apart.
 */
#pragma once

// A small document and scripted answers to the framework's questions, shared by the tests of
// the document framework.

#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/DocumentPrompts.h"
#include "platform/ui/DocumentTypes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <deque>
#include <memory>

namespace kestora::test {

// A document whose contents are one byte string. Reading refuses contents starting with "bad";
// writing fails while failWriting is set. An Illustrator file seeds an untitled document.
class TextDocument : public platform::Document {
    Q_OBJECT

public:
    QByteArray contents;
    bool failWriting = false;
    // Copied into error->reported when a read is refused, so a test can try both values.
    bool reportReadErrorItself = false;
    int revertCount = 0;
    QStringList seededFiles;

    // For an Illustrator file just the path is noted and no content is read. Clearing the file
    // path leaves the document untitled, so art.ai does not become its own file. Other types go on
    // to the base class.
    bool readFromFile(const QString &path, const QString &typeName, platform::DocumentError *error) override
    {
        if (typeName == QLatin1String("IllustratorType")) {
            seededFiles << path;
            setFilePath(QString());
            return true;
        }
        return Document::readFromFile(path, typeName, error);
    }
    bool readFromData(const QByteArray &data, const QString &, platform::DocumentError *error) override
    {
        // A refused read returns before contents is assigned, so the previous contents survive it.
        // Empty data is accepted.
        if (data.startsWith("bad")) {
            error->message = QStringLiteral("The document is an unknown format or is corrupt.");
            error->reported = reportReadErrorItself;
            return false;
        }
        contents = data;
        return true;
    }
    // nullopt means failure. An empty byte array is a valid result, that of an empty document.
    std::optional<QByteArray> dataOfType(const QString &, platform::DocumentError *error) override
    {
        if (failWriting) {
            error->message = QStringLiteral("no room");
            return std::nullopt;
        }
        return contents;
    }

protected:
    QMainWindow *makeWindow() override { return new QMainWindow; }
    void didRevert() override { ++revertCount; }
};

// Answers the questions from queues and records what was asked.
class ScriptedPrompts : public platform::DocumentPrompts {
public:
    struct Alert {
        QString title;
        QString message;
    };

    // Answers are used up from the front, one for each question, so they must be queued in the
    // order in which the questions will come.
    std::deque<SaveAnswer> saveAnswers;  // empty: Cancel
    std::deque<QString> savePaths;       // empty: the panel is cancelled
    bool revertAnswer = true;
    QStringList openPaths;

    QStringList saveQuestionsAsked;      // display names
    int revertQuestions = 0;
    QStringList savePanelTypes;
    QStringList openPanelFilters;
    std::vector<Alert> alerts;

    // The question is recorded before the queue is looked at, so one that ends in the default
    // Cancel is counted too.
    SaveAnswer askToSaveChanges(platform::Document &document) override
    {
        saveQuestionsAsked << document.displayName();
        if (saveAnswers.empty())
            return SaveAnswer::Cancel;
        const SaveAnswer answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    bool confirmRevert(platform::Document &) override
    {
        ++revertQuestions;
        return revertAnswer;
    }
    // An empty path stands for a cancelled panel.
    QString chooseSavePath(platform::Document &, const platform::DocumentType &type) override
    {
        savePanelTypes << type.name;
        if (savePaths.empty())
            return {};
        const QString path = savePaths.front();
        savePaths.pop_front();
        return path;
    }
    QStringList chooseFilesToOpen(QWidget *, const QStringList &filters) override
    {
        // Replaced on each call, unlike the other records, which grow.
        openPanelFilters = filters;
        return openPaths;
    }
    void showAlert(QWidget *, const QString &title, const QString &message) override
    {
        alerts.push_back({title, message});
    }
};

// The two types the application declares, as its Info.plist does.
inline platform::DocumentTypes applicationTypes()
{
    using platform::DocumentType;
    std::vector<DocumentType> types;
    // The fields are filled by position: name, role, extensions, type codes, MIME types. The empty
    // braces mean that a collection has no type code. Editor makes this type writable, while
    // Viewer leaves the next one read-only.
    types.push_back({QStringLiteral("DocumentType"), DocumentType::Role::Editor, {QStringLiteral("kestora")}, {},
                     {QStringLiteral("application/x-kestora-collection")}, QStringLiteral("MyDocument")});
    types.push_back({QStringLiteral("IllustratorType"), DocumentType::Role::Viewer,
                     {QStringLiteral("ai"), QStringLiteral("AI")}, {QStringLiteral("ART5")},
                     {QStringLiteral("application/illustrator")}, QStringLiteral("MyDocument")});
    return platform::DocumentTypes(std::move(types));
}

// deleteLater just posts an event, and processEvents called outside an event loop does not carry
// it out. Sending the deferred deletes directly, with nullptr for every receiver, lets a test see
// the objects gone.
inline void deletePendingObjects()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kestora::test
