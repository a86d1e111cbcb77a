#pragma once

// TEMPORARY: stands in for MyDocument until the collection document exists, so that the
// application starts with a document window. Replace its registration in main.cpp with
// MyDocument and delete these two files.

#include "platform/ui/Document.h"

#include <QStringList>

namespace kestora::app {

class PlaceholderDocument : public platform::Document {
    Q_OBJECT

public:
    using Document::Document;

    bool readFromFile(const QString &path, const QString &typeName, platform::DocumentError *error) override;
    bool readFromData(const QByteArray &data, const QString &typeName, platform::DocumentError *error) override;
    std::optional<QByteArray> dataOfType(const QString &typeName, platform::DocumentError *error) override;

protected:
    QMainWindow *makeWindow() override;

private:
    QByteArray m_data;
    QStringList m_seededFiles;
};

} // namespace kestora::app
