#pragma once

// The application's own check for a newer version: the request it sends to the update server,
// what the server's answer means, and the alert that tells the user. UpdateChecker runs the
// check without ever holding the windows up: reachability, then the request, then one alert.

#include "platform/net/HttpFetch.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kestora::platform {
class Bundle;
class Reachability;
}

namespace kestora::app {

// The keys of the server's reply; each holds its own name.
inline const QString VDSoftwareUpdateFoundUpdateKey = QStringLiteral("VDSoftwareUpdateFoundUpdateKey");
inline const QString VDSoftwareUpdateNewVersionKey = QStringLiteral("VDSoftwareUpdateNewVersionKey");
inline const QString VDSoftwareUpdateDownloadURLKey = QStringLiteral("VDSoftwareUpdateDownloadURLKey");

// The translation of "VDCurrentLanguage"; "en" when there is none (the look-up answers nothing
// or the key itself).
QString currentLanguage(const std::function<QString(const char *)> &lookup);
QString currentLanguage();

// What the request is made of.
struct UpdateRequestSources {
    QString baseUrl;      // VDUpdateURL; empty: there is no update server
    QString bundleName;   // CFBundleName, not localized
    QString shortVersion; // CFBundleShortVersionString
    QString systemVersion;
    QString language;

    static UpdateRequestSources running(const platform::Bundle &bundle);
};

// "<base>?su_ver=1.0&app=…&ver=…&plat=MacOSX&os_ver=…&end=little&lang=…", every value
// percent-encoded (a blank is "%20", and "&", "#", "+", "%" or a letter beyond ASCII cannot
// break the query); a null text when there is no base address.
QString updateURLString(const UpdateRequestSources &sources);
// The same followed by "&form=XML".
QString updateURLStringForXML(const UpdateRequestSources &sources);
// The same followed by "&form=HTTP&ref=menu".
QString updateURLStringForHTTP(const UpdateRequestSources &sources);
// The address asked: the XML form with "&ref=auto" or "&ref=menu"; empty without a base.
QUrl updateRequestUrl(const UpdateRequestSources &sources, bool isAuto);

struct UpdateReply {
    bool found = false;
    QString newVersion;
    QString downloadUrl;
};
// The reply's property list; none when it is not a property list with a dictionary at its
// root. The found flag is read as the defaults read booleans (true, a non-zero number, "YES").
std::optional<UpdateReply> parseUpdateReply(const QByteArray &bytes);

// Only a web address is handed to the browser: an update server (or someone between it and
// us) must not make the desktop open a file or run a handler of its choice.
bool isOpenableDownloadUrl(const QString &text);

enum class UpdateOutcome {
    Offer,         // a newer version with its download page
    UpToDate,      // a reply without a complete newer version
    Unable,        // not reachable, no usable reply, or a download address that is not a web page
    NotConfigured, // this build names no update server
    Silent,        // nothing to tell (the automatic check, or show-none off)
};

// The table of the check: what is shown for a reply (none: the server was not reached or gave
// nothing usable) and the two show switches.
UpdateOutcome updateOutcome(bool configured, const std::optional<UpdateReply> &reply, bool showNone, bool showError);

struct UpdateAlert {
    UpdateOutcome outcome = UpdateOutcome::Silent;
    QString title;
    QString message;
    QString defaultButton;
    QString alternateButton; // empty: only the default button
    QUrl downloadUrl;        // the offer's
};
// The alert for an outcome other than Silent, with applicationName filled in.
UpdateAlert updateAlert(UpdateOutcome outcome, const QString &applicationName, const UpdateReply &reply = {});

class UpdateChecker : public QObject {
    Q_OBJECT

public:
    // Shows the alert and waits; true when its default button was pressed.
    using Presenter = std::function<bool(const UpdateAlert &)>;
    using UrlOpener = std::function<bool(const QUrl &)>;

    UpdateChecker(const platform::Bundle &bundle, platform::Reachability &reachability, QObject *parent = nullptr);

    // Without a presenter the alerts are message boxes; without an opener the desktop opens.
    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }
    void setRequestSources(const UpdateRequestSources &sources) { m_sources = sources; }
    void setFetchLimits(const platform::FetchLimits &limits) { m_limits = limits; }

    // Starts a check and returns at once; false (and nothing more) while one is running.
    bool check(bool showNone, bool showError, bool isAuto);
    bool isChecking() const { return m_checking; }

signals:
    void finished(kestora::app::UpdateOutcome outcome);

private:
    void conclude(const std::optional<UpdateReply> &reply, bool showNone, bool showError);

    const platform::Bundle &m_bundle;
    platform::Reachability &m_reachability;
    platform::HttpFetch m_fetch;
    platform::FetchLimits m_limits;
    UpdateRequestSources m_sources;
    Presenter m_presenter;
    UrlOpener m_opener;
    bool m_checking = false;
};

} // namespace kestora::app
