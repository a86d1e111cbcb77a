/*
 * Builds the update request, reads the server's reply and decides what the user is told. The free
 * functions do this from their arguments, and UpdateChecker strings them together: check() asks
 * for reachability, then fetches, and every path ends in conclude(). There the outcome is worked
 * out, an alert is shown unless it is Silent, and finished is emitted. A failure on the way
 * travels as a missing reply, so updateOutcome is the one place that weighs it against the show
 * switches. m_checking spans the whole run and keeps a second check from starting.
 */
#include "app/UpdateCheck.h"

#include "app/Versions.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"
#include "platform/ui/Workspace.h"
#include "platform/net/Reachability.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVariantMap>

namespace kestora::app {

namespace {

const QString kUpdateTestUrlKey = QStringLiteral("VDUpdateTestURL");

QString encoded(const QString &value)
{
    // Percent-encoding leaves plain ASCII, so the Latin-1 conversion loses nothing: "A&B" becomes
    // "A%26B".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool showMessageBox(const UpdateAlert &alert)
{
    QMessageBox box(alert.outcome == UpdateOutcome::Offer ? QMessageBox::Information : QMessageBox::Warning,
                    alert.title, alert.title);
    box.setInformativeText(alert.message);
    QPushButton *ok = box.addButton(alert.defaultButton, QMessageBox::AcceptRole);
    // With an alternate button, Escape or closing the box counts as that button. With one button
    // alone, Escape presses it and the function returns true, so true by itself does not mean that
    // an offer was accepted.
    if (!alert.alternateButton.isEmpty())
        box.setEscapeButton(box.addButton(alert.alternateButton, QMessageBox::RejectRole));
    box.setDefaultButton(ok);
    // exec() runs an event loop of its own, so timers, network replies and menu commands can still
    // arrive while the box is open.
    box.exec();
    return box.clickedButton() == ok;
}

QString applicationName(const platform::Bundle &bundle)
{
    const QString name = bundle.name();
    return name.isEmpty() ? name : platform::localizedString(name);
}

} // namespace

QString currentLanguage(const std::function<QString(const char *)> &lookup)
{
    static constexpr const char *key = "VDCurrentLanguage";
    // A look-up that hands back the key has found no translation, so it is treated like an empty
    // answer.
    const QString language = lookup ? lookup(key) : QString();
    if (language.isEmpty() || language == QLatin1String(key))
        return QStringLiteral("en");
    return language;
}

QString currentLanguage()
{
    return currentLanguage([](const char *key) { return platform::localizedString(key); });
}

UpdateRequestSources UpdateRequestSources::running(const platform::Bundle &bundle)
{
    UpdateRequestSources sources;
    // Trimming makes an address of blanks alone empty, which counts as having no update server.
    sources.baseUrl = bundle.stringForInfoDictionaryKey(QStringLiteral("VDUpdateURL")).trimmed();
    sources.bundleName = bundle.name();
    sources.shortVersion = bundle.shortVersion();
    sources.systemVersion = VDSystemVersionString();
    sources.language = currentLanguage();
    return sources;
}

QString updateURLString(const UpdateRequestSources &sources)
{
    // The text is null here, not just empty: the functions that add to it test isNull() to tell
    // that there is no server.
    if (sources.baseUrl.isEmpty())
        return {};
    const std::pair<const char *, QString> query[] = {
        {"su_ver", QStringLiteral("1.0")},     {"app", sources.bundleName},    {"ver", sources.shortVersion},
        {"plat", QStringLiteral("MacOSX")},    {"os_ver", sources.systemVersion}, {"end", QStringLiteral("little")},
        {"lang", sources.language},
    };
    QString text = sources.baseUrl;
    // The first pair follows '?' and the later ones '&', so the base address is expected to carry
    // no query of its own.
    char separator = '?';
    for (const auto &[key, value] : query) {
        text += QLatin1Char(separator) + QLatin1String(key) + QLatin1Char('=') + encoded(value);
        separator = '&';
    }
    return text;
}

QString updateURLStringForXML(const UpdateRequestSources &sources)
{
    const QString text = updateURLString(sources);
    // Adding the suffix to a null text would give "&form=XML", which no longer reads as "no
    // server".
    return text.isNull() ? text : text + QStringLiteral("&form=XML");
}

QString updateURLStringForHTTP(const UpdateRequestSources &sources)
{
    const QString text = updateURLString(sources);
    return text.isNull() ? text : text + QStringLiteral("&form=HTTP&ref=menu");
}

QUrl updateRequestUrl(const UpdateRequestSources &sources, bool isAuto)
{
    const QString text = updateURLStringForXML(sources);
    if (text.isNull())
        return {};
    return QUrl(text + (isAuto ? QStringLiteral("&ref=auto") : QStringLiteral("&ref=menu")), QUrl::StrictMode);
}

std::optional<UpdateReply> parseUpdateReply(const QByteArray &bytes)
{
    const QVariant root = platform::parsePropertyList(bytes);
    if (root.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = root.toMap();
    const auto text = [&map](const QString &key) {
        const QVariant value = map.value(key);
        // Just a real string is taken. A number, which toString() would convert, becomes a null
        // text, and updateOutcome then treats that field as missing.
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    UpdateReply reply;
    reply.found = platform::Defaults::boolFromValue(map.value(VDSoftwareUpdateFoundUpdateKey));
    reply.newVersion = text(VDSoftwareUpdateNewVersionKey);
    reply.downloadUrl = text(VDSoftwareUpdateDownloadURLKey);
    return reply;
}

bool isOpenableDownloadUrl(const QString &text)
{
    // Strict parsing rejects malformed text instead of repairing it. A "file" address fails on its
    // scheme, and a web scheme without a host fails too.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

UpdateOutcome updateOutcome(bool configured, const std::optional<UpdateReply> &reply, bool showNone, bool showError)
{
    // This test comes first because a check without a server has no reply either, and would
    // otherwise be reported as Unable.
    if (!configured)
        return showError ? UpdateOutcome::NotConfigured : UpdateOutcome::Silent;
    if (!reply)
        return showError ? UpdateOutcome::Unable : UpdateOutcome::Silent;
    // An offer needs the flag, a version and an address, and is shown whatever the two switches
    // say. With the flag set but the version empty, the reply falls through to the up-to-date
    // answer.
    if (reply->found && !reply->newVersion.isEmpty() && !reply->downloadUrl.isEmpty()) {
        if (isOpenableDownloadUrl(reply->downloadUrl))
            return UpdateOutcome::Offer;
        // The server says there is a newer version but offers no page we would open: that is
        // no answer to show as "up to date".
        return showError ? UpdateOutcome::Unable : UpdateOutcome::Silent;
    }
    return showNone ? UpdateOutcome::UpToDate : UpdateOutcome::Silent;
}

UpdateAlert updateAlert(UpdateOutcome outcome, const QString &applicationName, const UpdateReply &reply)
{
    using platform::localizedFormat;
    using platform::localizedString;
    UpdateAlert alert;
    alert.outcome = outcome;
    alert.defaultButton = localizedString("OK");
    switch (outcome) {
    case UpdateOutcome::Offer:
        alert.title = localizedString("A New Version is available");
        alert.message = localizedFormat(
            "A new version of %@, version %@, is available. Would you like to download the new version now?",
            applicationName, reply.newVersion);
        alert.alternateButton = localizedString("Cancel");
        // Parsed in the same strict mode as in isOpenableDownloadUrl, so the address opened is the
        // one that was tested.
        alert.downloadUrl = QUrl(reply.downloadUrl, QUrl::StrictMode);
        break;
    case UpdateOutcome::UpToDate:
        alert.title = localizedString("Your Software is up-to-date");
        alert.message = localizedFormat("You have the most recent version of %@.", applicationName);
        break;
    case UpdateOutcome::Unable:
        alert.title = localizedString("Unable to check for update");
        alert.message = localizedFormat("%@ was unable to check for an update online. Please make sure you have a "
                                        "valid connection to the internet and try again.",
                                        applicationName);
        break;
    case UpdateOutcome::NotConfigured:
        alert.title = localizedString("Unable to check for update");
        alert.message = localizedFormat("This copy of %@ names no update server, so it cannot check for a newer "
                                        "version.",
                                        applicationName);
        break;
    // Silent keeps the title and message empty; conclude() does not ask for an alert in that case.
    case UpdateOutcome::Silent:
        break;
    }
    return alert;
}

// The bundle and the reachability object are kept by reference and must outlive the checker. The
// request facts are read once here, and later checks use them until setRequestSources replaces
// them.
UpdateChecker::UpdateChecker(const platform::Bundle &bundle, platform::Reachability &reachability, QObject *parent)
    : QObject(parent), m_bundle(bundle), m_reachability(reachability), m_fetch(this),
      m_sources(UpdateRequestSources::running(bundle)), m_presenter(showMessageBox),
      m_opener([](const QUrl &url) { return platform::Workspace::openUrl(url); })
{
}

bool UpdateChecker::check(bool showNone, bool showError, bool isAuto)
{
    if (m_checking)
        return false;
    m_checking = true;
    const QUrl request = updateRequestUrl(m_sources, isAuto);
    if (request.isEmpty()) {
        // Queued so that check() returns true before finished is emitted, as callers can expect
        // from a check that returns at once. With this as the context, the call is dropped if the
        // checker is destroyed first.
        QMetaObject::invokeMethod(this, [=, this] { conclude(std::nullopt, showNone, showError); }, Qt::QueuedConnection);
        return true;
    }
    // The host tested comes from its own bundle key, not from the request address. The switches
    // and the request are captured by value because check() has returned by the time the answers
    // arrive.
    m_reachability.checkHost(m_bundle.stringForInfoDictionaryKey(kUpdateTestUrlKey),
                             [=, this](bool reachable) {
                                 if (!reachable) {
                                     conclude(std::nullopt, showNone, showError);
                                     return;
                                 }
                                 m_fetch.get(
                                     request,
                                     [=, this](const platform::FetchResult &result) {
                                         if (!result.ok())
                                             qWarning("Update check: %s", qPrintable(result.error));
                                         // Stays empty both for a failed fetch and for a body that
                                         // cannot be read. The log tells the two apart; the user
                                         // gets the same alert.
                                         std::optional<UpdateReply> reply;
                                         if (result.ok()) {
                                             reply = parseUpdateReply(result.body);
                                             if (!reply)
                                                 qWarning("Update check: the reply is not a property list");
                                         }
                                         conclude(reply, showNone, showError);
                                     },
                                     m_limits);
                             });
    return true;
}

void UpdateChecker::conclude(const std::optional<UpdateReply> &reply, bool showNone, bool showError)
{
    const UpdateOutcome outcome = updateOutcome(!m_sources.baseUrl.isEmpty(), reply, showNone, showError);
    // Logged whatever the switches say, so a refused address leaves a trace even when the outcome
    // is Silent.
    if (reply && reply->found && !reply->downloadUrl.isEmpty() && !isOpenableDownloadUrl(reply->downloadUrl))
        qWarning("Update check: refused to open the offered address %s", qPrintable(reply->downloadUrl));
    if (outcome != UpdateOutcome::Silent && m_presenter) {
        const UpdateAlert alert = updateAlert(outcome, applicationName(m_bundle), reply.value_or(UpdateReply{}));
        // The outcome is tested as well because pressing OK on an error or up-to-date alert also
        // gives true, and those alerts carry no address.
        if (m_presenter(alert) && outcome == UpdateOutcome::Offer && m_opener)
            m_opener(alert.downloadUrl);
    }
    // The check ends only after its alert, so a second command meanwhile is still ignored.
    m_checking = false;
    // Emitted after the flag is cleared, so a slot connected to it can start the next check
    // straight away.
    emit finished(outcome);
}

} // namespace kestora::app
