#pragma once

// The preview of a font entry: the sample text in the font at 72 points, wrapped into the box
// 30 points inside a transparent 615 x 615 picture, or the "No Preview Found" picture when the
// font cannot be had. Pictures are QImages at 72 dots per inch, so a point is a pixel.
//
// Make the renderer on the main thread (it reads the application's font there); render() may
// then run on any thread. Without a QGuiApplication nothing can be drawn and render() answers a
// null image.

#include "platform/fonts/FontRegistry.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class FontSampleRenderer {
public:
    static constexpr int kSide = 615;
    static constexpr int kInset = 30;
    static constexpr int kSamplePointSize = 72;

    static QString sampleText();
    static QString noPreviewText();
    // The application font, bold, at three times its size, without kerning; nullopt without a
    // QGuiApplication. Main thread.
    static std::optional<QFont> boldApplicationFont();

    // The renderer of the shared font registry, with the application font made bold at three
    // times its size for "No Preview Found".
    FontSampleRenderer();
    FontSampleRenderer(std::shared_ptr<const kestora::platform::FontRegistry> registry, std::optional<QFont> noPreviewFont);

    // The sample of the installed font named exactly postScriptName, else "No Preview Found".
    QImage render(const QString &postScriptName) const;

    // The two pictures themselves.
    QImage sampleImage(const QFont &font) const;
    QImage noPreviewImage() const;

    // The font of the installed face named exactly postScriptName at 72 points; nullopt when
    // the registry has no such face or Qt cannot load it.
    std::optional<QFont> fontNamed(const QString &postScriptName) const;

private:
    std::shared_ptr<const kestora::platform::FontRegistry> m_registry;
    std::optional<QFont> m_noPreviewFont;
};
