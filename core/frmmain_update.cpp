// The update check: the version page and the what's-new page are fetched (blocking the window
// thread, as no datagram may be dispatched meanwhile), the version compared with the program's own,
// and on the user's consent the setup address is opened and the client ends.
#include "core/frmmain.h"

#include "common/text.h"
#include "common/version.h"
#include "core/client.h"
#include "core/errors.h"
#include "core/menuform.h"
#include "core/stepfailure.h"
#include "platform/codec.h"
#include "platform/shell.h"

#include <QApplication>

namespace {

qint64 versionNumber(qint64 major, qint64 minor, qint64 revision)
{
    return major * 100000 + minor * 1000 + revision;
}

// The version as the page gives it: the text before any "~", of its first line only (the page's
// line break is no part of it), and never longer than a short line: the offer shows it twice.
QString pageVersion(const QString &page)
{
    constexpr qsizetype MaxVersionChars = 32;
    QString version = page;
    for (const QChar end : {QLatin1Char('~'), QLatin1Char('\r'), QLatin1Char('\n')})
        if (const qsizetype at = version.indexOf(end); at >= 0)
            version.truncate(at);
    version.truncate(MaxVersionChars);
    return version;
}

// The what's-new text (line breaks LF) as the offer shows it. The message box grows with its text
// and lays all of it out before it shows, holding the window thread: a long text would push the
// question and its buttons off the screen and freeze the client meanwhile. So the offer keeps the
// first rows of the text, a line longer than a row counting as several, and says when it left
// the rest out.
QString whatsNewShown(const QString &news)
{
    constexpr qsizetype MaxRows = 15, RowChars = 60;
    qsizetype rows = 0;
    qsizetype from = 0;
    while (from < news.size()) {
        qsizetype end = news.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = news.size();
        const qsizetype lineRows = qMax<qsizetype>(1, (end - from + RowChars - 1) / RowChars);
        if (rows + lineRows > MaxRows) {
            // The line that does not fit keeps the rows left; the text before it is whole.
            const qsizetype kept = (MaxRows - rows) * RowChars;
            QString shown = kept > 0 ? news.left(from + kept) : news.left(qMax<qsizetype>(0, from - 1));
            return shown + QLatin1Char('\n') + QStringLiteral("(The rest is too long to show here.)");
        }
        rows += lineRows;
        from = end + 1;
    }
    return news;
}

// The ModalGuard around one box of the check.
int guardedBox(FrmMain &m, const QString &text, int buttons, const QString &title = QString())
{
    m.boxopen = 1;
    const int answer = m.client.msgBox(text, buttons, platform::NoIcon, title);
    m.closeModalGuard();
    return answer;
}

}  // namespace

bool FrmMain::DownloadFile(const QString &address, QByteArray *page)
{
    // Every request asks for a fresh copy, as a cached page could hide a new version.
    const std::optional<QByteArray> body = client.p.http->get(address, downloadTimeoutMs);
    if (!body)
        return false;
    *page = *body;
    return true;
}

QString FrmMain::GetLatestVersion()
{
    QByteArray page;
    if (!DownloadFile(addressSetting(VersionPageAddressKey), &page))
        return UnableToConnect;
    const QString version = platform::cp1252::decode(page);

    QByteArray news;
    whatsnew = DownloadFile(addressSetting(WhatsNewPageAddressKey), &news) ? platform::cp1252::decode(news)
                                                                             : QString();
    return version;
}

void FrmMain::updates_Click()
{
    const common::Version own = common::programVersion(common::Program::Client);
    const QString LF = QStringLiteral("\n");
    updateurl = addressSetting(SetupAddressKey);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString latest = GetLatestVersion();
    QApplication::restoreOverrideCursor();

    if (latest == UnableToConnect) {
        guardedBox(*this, QStringLiteral("Unable to connect to Server at this Time.") + LF +
                              QStringLiteral("Try again later."),
                   platform::OKOnly);
        return;
    }

    const QString version = pageVersion(latest);
    const int dot1 = int(version.indexOf(QLatin1Char('.')));
    const int dot2 = dot1 < 0 ? -1 : int(version.indexOf(QLatin1Char('.'), dot1 + 1));
    if (dot2 < 0) {
        showGeneralError(5, QStringLiteral("Invalid procedure call or argument"));
        return;
    }
    const qint64 page = versionNumber(common::val(version.left(dot1)),
                                      common::val(version.mid(dot1 + 1, dot2 - dot1 - 1)),
                                      common::val(version.mid(dot2 + 1)));
    const QString ownText = own.text();

    if (page <= versionNumber(own.major, own.minor, own.revision)) {
        guardedBox(*this, QStringLiteral("Tavix IM v") + ownText + LF + QStringLiteral("This is the latest Version."),
                   platform::OKOnly, QStringLiteral("Tavix IM Updater"));
        return;
    }

    update = QStringLiteral("me");
    QString offer = QStringLiteral("This is version ") + ownText + LF;
    offer += QStringLiteral("An UPDATED version (") + version + QStringLiteral(") is available!") + LF + LF;
    if (!whatsnew.isEmpty()) {
        QString news = whatsnew;
        news.replace(QLatin1Char('~'), LF);
        news = whatsNewShown(news);
        const QString rule = QString(72, QLatin1Char('-')) + LF;
        offer += rule + QStringLiteral("What's NEW in version ") + version + QStringLiteral("?") + LF + LF + news + LF +
                 rule;
    }
    offer += LF + QStringLiteral("(Note: This version will close before installing a newer version)");
    offer += LF + LF + QStringLiteral("Would you like to download now?");

    if (guardedBox(*this, offer, platform::YesNo, QStringLiteral("Tavix Instant Messaging Updater")) != platform::Yes)
        return;

    // Without a setup under way the client stays: ending it would leave the user with nothing. An
    // address that is no web address is told before the close notice, which would not come true.
    const auto setupNotStarted = [&] {
        guardedBox(*this, QStringLiteral("The setup could not be started.") + LF + updateurl, platform::OKOnly,
                   QStringLiteral("Tavix Instant Messaging Updater"));
    };
    if (!platform::isWebAddress(updateurl)) {
        setupNotStarted();
        return;
    }
    guardedBox(*this, QStringLiteral("This program will close now."), platform::OKOnly);
    if (!client.p.shell->openUrl(updateurl)) {
        setupNotStarted();
        return;
    }
    tryStep([&] { SckUDP->close(); });
    tryStep([&] { SckUDP1->close(); });
    if (const auto failure = tryStep([&] { saveusers_Click(); }))
        showGeneralError(failure->number, failure->text);
    // The history of this run is kept; the running log stays and comes back at the next start.
    if (const auto failure = keepRunningLog())
        tellLogFailure(*failure);
    // A history that cannot be saved is told before the client ends, as its window's Save tells it.
    if (const auto failure = tryStep([&] { saveHistoryIfLoaded(); })) {
        qWarning("Update: saving the history failed: %s", qPrintable(failure->text));
        showGeneralError(failure->number, failure->text);
    }
    client.menuform->unloadmecommand_Click();
    client.menuform->endProgram();
}
