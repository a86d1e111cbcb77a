/*
 * Gives document controller tests a ready controller whose prompts are scripted and whose defaults
 * live in a temporary folder. The constructor registers the document types, and tests then open
 * files or new documents through the helpers.
 */
#pragma once

#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/TestSupport.h"

#include "platform/core/Defaults.h"
#include "platform/ui/RecentDocuments.h"

namespace kestora::test {

// A controller over the application's two types, TextDocument for both, scripted prompts and
// defaults in the test's own folder.
class ControllerTest : public TempDirTest {
protected:
    ControllerTest()
        : defaults(path(QStringLiteral("defaults.conf"))),
          controller(applicationTypes(), defaults)
    {
        auto scripted = std::make_unique<ScriptedPrompts>();
        // The pointer is taken before the move, because the controller owns the prompts
        // afterwards. Tests must not delete it.
        prompts = scripted.get();
        controller.setPrompts(std::move(scripted));
        for (const QString &type : {QStringLiteral("DocumentType"), QStringLiteral("IllustratorType")})
            controller.registerDocumentClass(type, [] { return std::make_unique<TextDocument>(); });
    }
    ~ControllerTest() override
    {
        // This runs before the members are destroyed, so pending objects go while the controller
        // still exists.
        deletePendingObjects();
    }

    QString makeFile(const QString &name, const QByteArray &bytes)
    {
        const QString file = path(name);
        EXPECT_TRUE(writeFile(file, bytes));
        return file;
    }
    TextDocument *open(const QString &file) { return qobject_cast<TextDocument *>(controller.openDocument(file)); }
    TextDocument *untitled() { return qobject_cast<TextDocument *>(controller.newDocument()); }

    // Must stay above controller, which is built from it and destroyed first.
    platform::Defaults defaults;
    platform::DocumentController controller;
    ScriptedPrompts *prompts = nullptr;
};

} // namespace kestora::test
