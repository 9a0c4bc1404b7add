// The report window: its layout and place, how it closes, what its web view shows and follows, and
// the keys of a viewer.
#include "app/desktop/CBrowser.h"
#include "app/desktop/CReportControls.h"
#include "app/desktop/CReportDialog.h"
#include "app/desktop/CSondrikDlg.h"
#include "platform/Services.h"
#include "resources/Settings.h"

#include "Controls.h"
#include "DialogFixture.h"
#include "GuiTestMain.h"
#include "ModalWindows.h"
#include "PlatformDoubles.h"
#include "ScriptedCatalog.h"
#include "TempDir.h"
#include "WebPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <optional>

using app::CBrowser;
using app::CReportDialog;
using app::CSondrikDlg;

using namespace gui_testing;
using testing_support::readFile;
using testing_support::ScopedWorkingDirectory;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The report window's controls.
constexpr int kClose = 1, kBrowser = 1013;

// Stands in for the desktop's browser: the web addresses it was asked to open.
class DesktopBrowserRecorder : public QObject {
    Q_OBJECT

public:
    DesktopBrowserRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~DesktopBrowserRecorder() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class ReportWindowTest : public QObject, private DialogFixture {
    Q_OBJECT

private:
    std::optional<DesktopBrowserRecorder> desktopBrowser_;
    std::optional<CSondrikDlg> dialog_;

    // Where the report is written: the test's folder, or one below it (given as its URL-encoded name).
    std::filesystem::path reportDir_;
    QByteArray reportDirEncoded_;

    QUrl pageUrl(const char* name) const
    {
        return shownAddress(QFile::encodeName(QString::fromStdString(dir_->path().string())) + reportDirEncoded_ + '/' +
                            name);
    }

    static QUrl helpPageUrl(const char* name)
    {
        return shownAddress(QStringLiteral(SONDRIK_HELP_PAGES "/") + QLatin1String(name));
    }

    // Runs the tests in the folder below the test's own whose name is `raw`, written `encoded` in a URL.
    void workIn(const std::string& raw, const QByteArray& encoded)
    {
        reportDir_ = dir_->path() / raw;
        reportDirEncoded_ = '/' + encoded;
        std::filesystem::create_directory(reportDir_);
        workingDirectory_.reset();
        workingDirectory_.emplace(reportDir_);
    }

    // Shows the selection dialog with `checked` as the states of its four boxes.
    bool showDialog(const std::vector<bool>& checked)
    {
        dialog_.emplace(services_, catalog_, nullptr, SONDRIK_HELP_PAGES);
        dialog_->show();
        if (!QTest::qWaitForWindowActive(&*dialog_))
            return false;
        for (std::size_t i = 0; i < kBoxes.size(); ++i)
            control<QCheckBox>(*dialog_, kBoxes[i])->setChecked(checked[i]);
        return true;
    }

    // Presses Run Tests and hands the report window, once it is active and its report is loaded, to `inspect`; then
    // closes it with Close, unless `inspect` did. Empty, or what went wrong with the windows.
    QString runAndInspect(const std::function<void(CReportDialog&)>& inspect, bool& loaded)
    {
        ModalWindows modals;
        bool active = false;
        modals.expect<CReportDialog>([&](CReportDialog& report) {
            active = QTest::qWaitForWindowActive(&report);
            loaded = waitForDocument(*report.browser().page(), pageUrl("zavtest.html"));
            inspect(report);
            if (report.isVisible())
                click(report, kClose);
        });
        click(*dialog_, kRunTests);
        if (!modals.missed().isEmpty())
            return QLatin1String("never opened: ") + modals.missed().join(u',');
        if (!modals.unexpected().isEmpty())
            return modals.unexpected().join(u',');
        return active ? QString() : QStringLiteral("the report window never became active");
    }

private slots:
    void init()
    {
        startCase();
        reportDir_ = dir_->path();
        reportDirEncoded_.clear();
        desktopBrowser_.emplace();
    }

    void cleanup()
    {
        dialog_.reset();
        desktopBrowser_.reset();
        endCase();
    }

    void windowFollowsTheLayout()
    {
        QVERIFY(showDialog({false, false, false, false}));
        QString title;
        QSize size, minimum, maximum;
        Qt::WindowFlags flags;
        QRect close, browser, summary;
        QString closeText;
        bool closeTabStop = false, browserTabStop = false;
        std::vector<int> tabs;
        QWidget* owner = nullptr;
        bool loaded = false;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                title = report.windowTitle();
                size = report.size();
                minimum = report.minimumSize();
                maximum = report.maximumSize();
                flags = report.windowFlags();
                owner = report.parentWidget();
                if (QWidget* button = control(report, kClose)) {
                    close = button->geometry();
                    closeText = qobject_cast<QPushButton*>(button)->text();
                    closeTabStop = button->focusPolicy() & Qt::TabFocus;
                }
                if (auto* view = control<CBrowser>(report, kBrowser)) {
                    browser = view->geometry();
                    browserTabStop = view->focusPolicy() & Qt::TabFocus;
                }
                summary = report.controls().summary().geometry();
                tabs = tabOrder(report, 1);
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QCOMPARE(title, QStringLiteral("Zav Diagnostics Report"));
        const QSize expected = fromDialogUnits(0, 0, 440, 318).size();
        QCOMPARE(size, expected);
        // It starts at the layout's size and may be made larger, and maximised.
        QVERIFY(minimum.width() <= expected.width() && minimum.height() <= expected.height());
        QCOMPARE(maximum, QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(owner, &*dialog_);
        QCOMPARE(close, fromDialogUnits(383, 297, 50, 14));
        QCOMPARE(closeText, QStringLiteral("Close"));
        // The run's summary takes the top of the view's place, with the layout's gap (14 px) under it.
        const QRect designed = fromDialogUnits(7, 7, 426, 282);
        QCOMPARE(summary.topLeft(), designed.topLeft());
        QCOMPARE(browser, QRect(QPoint(designed.left(), summary.bottom() + 1 + 14), designed.bottomRight()));
        QVERIFY(closeTabStop);
        QVERIFY(browserTabStop);
        QCOMPARE(tabs, (std::vector<int>{kClose, kBrowser})); // the focus starts on the first tab stop
    }

    // Larger, the window keeps Close at its bottom-right corner and gives the web view the room.
    void aLargerWindowGivesTheViewTheRoom()
    {
        QVERIFY(showDialog({false, false, false, false}));
        const QSize grown(200, 120);
        QRect close, browser, summary;
        bool loaded = false;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                report.resize(report.size() + grown);
                QApplication::processEvents();
                close = control(report, kClose)->geometry();
                browser = control(report, kBrowser)->geometry();
                summary = report.controls().summary().geometry();
            },
            loaded);
        QCOMPARE(problem, QString());
        QCOMPARE(close, fromDialogUnits(383, 297, 50, 14).translated(grown.width(), grown.height()));
        const QRect designed = fromDialogUnits(7, 7, 426, 282);
        QCOMPARE(browser, QRect(QPoint(designed.left(), summary.bottom() + 1 + 14),
                                designed.bottomRight() + QPoint(grown.width(), grown.height())));
    }

    void windowOpensAtTheTopLeftOfTheDialogsClientArea_data()
    {
        QTest::addColumn<bool>("moveDialogToTheCorner");
        QTest::newRow("room enough") << true;
        QTest::newRow("centred dialog on a small screen") << false;
    }

    // As the dialog manager places a window that is not centred: at its owner's client origin, moved
    // back onto the screen only as far as it must.
    void windowOpensAtTheTopLeftOfTheDialogsClientArea()
    {
        QFETCH(bool, moveDialogToTheCorner);
        QVERIFY(showDialog({false, false, false, false}));
        const QRect area = dialog_->screen()->availableGeometry();
        if (moveDialogToTheCorner)
            dialog_->move(area.topLeft() + QPoint(10, 20));
        QTest::qWait(0);
        const QPoint origin = dialog_->mapToGlobal(QPoint(0, 0));
        QRect frame;
        bool loaded = false;
        const QString problem = runAndInspect([&](CReportDialog& report) { frame = report.frameGeometry(); }, loaded);
        QCOMPARE(problem, QString());
        QVERIFY(area.contains(frame));
        if (moveDialogToTheCorner) {
            QCOMPARE(frame.topLeft(), origin);
        } else {
            QVERIFY2(area.width() < origin.x() + frame.width() || area.height() < origin.y() + frame.height(),
                     "this case needs a screen too small for the window at the dialog's origin");
            QCOMPARE(frame.left(), std::min(origin.x(), area.right() + 1 - frame.width()));
            QCOMPARE(frame.top(), std::min(origin.y(), area.bottom() + 1 - frame.height()));
        }
    }

    void closingReturnsToTheDialogUnchanged_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close") << QStringLiteral("close");
        QTest::newRow("Esc") << QStringLiteral("escape");
        QTest::newRow("close box") << QStringLiteral("close box");
    }

    void closingReturnsToTheDialogUnchanged()
    {
        QFETCH(QString, how);
        const std::vector<bool> pattern = {true, false, true, false};
        QVERIFY(showDialog(pattern));
        bool loaded = false;
        bool stillOpen = true;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                if (how == QLatin1String("close"))
                    click(report, kClose);
                else if (how == QLatin1String("escape"))
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                else
                    report.windowHandle()->close();
                stillOpen = report.isVisible();
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(!stillOpen);
        QVERIFY(dialog_->isVisible());
        QCOMPARE(checkStates(*dialog_), pattern);
        QCOMPARE(script().destroyed, std::vector<std::string>{}); // the dialog keeps its tests
        QCOMPARE(script().runs, (std::vector<std::string>{"settings", "firewall"}));
    }

    // The report's links to pages beside it are written Windows style, ".\firewall.html". A page that
    // an installer put beside the report is shown rather than the program's own.
    void anInstallersPageBesideTheReportWins()
    {
        script().links["settings"] = {{147, ".\\firewall.html"}};
        writeFile(dir_->path() / "firewall.html", "<html><body><p>How to set up the firewall</p></body></html>\n");
        QVERIFY(showDialog({true, false, false, false}));
        bool loaded = false, clicked = false, arrived = false;
        QString text;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                clicked = clickLink(report.browser(), QStringLiteral("More Info"));
                arrived = waitForDocument(*report.browser().page(), pageUrl("firewall.html"));
                text = bodyText(*report.browser().page());
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QVERIFY2(clicked, "no link \"More Info\" in the report");
        QVERIFY2(arrived, "the view did not show firewall.html");
        QCOMPARE(text, QStringLiteral("How to set up the firewall"));
        QCOMPARE(desktopBrowser_->opened, QList<QUrl>{});
    }

    void theDownloadLinkOpensInTheDesktopsBrowser()
    {
        const QUrl download(QString::fromLatin1(settings::hubInstallerAddress.data(),
                                                static_cast<qsizetype>(settings::hubInstallerAddress.size())));
        script().links["hub"] = {{164, download.toString().toStdString()}};
        QVERIFY(showDialog({false, true, false, false}));
        bool loaded = false, clicked = false, handedOver = false, settled = false;
        int loadsStarted = 0;
        QStringList loadEnds; // how each load the view started after the click ended
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                QWebEnginePage& page = *report.browser().page();
                connect(&page, &QWebEnginePage::loadingChanged, this, [&](const QWebEngineLoadingInfo& info) {
                    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                        ++loadsStarted;
                    else
                        loadEnds << (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus
                                         ? QStringLiteral("refused")
                                         : QStringLiteral("followed to ") + info.url().toString());
                });
                clicked = clickLink(report.browser(), QStringLiteral("Download"));
                handedOver = waitUntil([&] { return !desktopBrowser_->opened.isEmpty(); }, 10000);
                // The view reports a load's start after it decided on it: a round trip through the page
                // lets that report arrive. A load that the view refuses then ends at once; one that it
                // goes on with ends late or not at all.
                evaluate(page, QStringLiteral("0"));
                settled = waitUntil([&] { return loadEnds.size() == loadsStarted; }, 10000);
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QVERIFY2(clicked, "no link \"Download\" in the report");
        QVERIFY(handedOver);
        QCOMPARE(desktopBrowser_->opened, QList<QUrl>{download});
        QVERIFY2(settled, "the view is still loading the link");
        QCOMPARE(loadEnds, QStringList(loadEnds.size(), QStringLiteral("refused")));
    }

    void aSecondRunShowsTheNewFile()
    {
        QVERIFY(showDialog({false, true, false, false}));
        bool loaded = false;
        QString first, second;
        const QString problem =
            runAndInspect([&](CReportDialog& report) { first = bodyText(*report.browser().page()); }, loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QCOMPARE(readFile(dir_->path() / "zavtest.html"), reportFile({"hub"}));

        click(*dialog_, kSelectNone);
        control<QCheckBox>(*dialog_, 1006)->setChecked(true);
        loaded = false;
        const QString secondProblem =
            runAndInspect([&](CReportDialog& report) { second = bodyText(*report.browser().page()); }, loaded);
        QCOMPARE(secondProblem, QString());
        QVERIFY(loaded);
        QCOMPARE(readFile(dir_->path() / "zavtest.html"), reportFile({"apps"}));
        QVERIFY2(first.contains(QLatin1String("hub")), qPrintable(first));
        QVERIFY2(second.contains(QLatin1String("apps")), qPrintable(second));
        QVERIFY2(!second.contains(QLatin1String("hub")), qPrintable(second));
    }

    // Every "More Info" link of the report shows the program's own page when none lies beside the
    // report, and Alt+Left brings the report back each time.
    void eachLinkShowsOurHelpPage()
    {
        const std::vector<std::pair<const char*, const char*>> pages = {
            {"broadcast.html", "Zav Diagnostics Help: Broadcast Address"},
            {"listenon.html", "Zav Diagnostics Help: ListenOn Address"},
            {"listento.html", "Zav Diagnostics Help: ListenTo Addresses"},
            {"hub.html", "Zav Diagnostics Help: Hub"},
            {"firewall.html", "Zav Diagnostics Help: Firewall"},
            {"apps.html", "Zav Diagnostics Help: Scan for Zav Applications"}};
        for (const auto& [page, title] : pages)
            script().links["settings"].push_back({147, std::string(".\\") + page});
        QVERIFY(showDialog({true, false, false, false}));
        QStringList expected, seen;
        bool loaded = false;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                QWebEnginePage& view = *report.browser().page();
                for (const auto& [page, title] : pages) {
                    expected << QLatin1String(page) + QLatin1String(": ") + QLatin1String(title) +
                                    QLatin1String(", back");
                    const QString target = QLatin1String(".\\") + QLatin1String(page);
                    if (!clickLinkTo(report.browser(), target)) {
                        seen << QLatin1String(page) + QLatin1String(": no link");
                        continue;
                    }
                    const bool shown = waitForDocument(view, helpPageUrl(page));
                    QString entry = QLatin1String(page) + QLatin1String(": ") +
                                    (shown ? evaluate(view, QStringLiteral("document.title")).toString()
                                           : QLatin1String("not shown, the view is at ") + view.url().toString());
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
                    entry += waitForDocument(view, pageUrl("zavtest.html")) ? QLatin1String(", back")
                                                                            : QLatin1String(", not back");
                    seen << entry;
                }
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QCOMPARE(seen, expected);
        QCOMPARE(desktopBrowser_->opened, QList<QUrl>{});
    }

    void backAndForward_data()
    {
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("forward");
        QTest::newRow("Alt+Left, Alt+Right") << QStringLiteral("Alt+Left") << QStringLiteral("Alt+Right");
        QTest::newRow("Backspace") << QStringLiteral("Backspace") << QStringLiteral("Alt+Right");
        QTest::newRow("the mouse's buttons") << QStringLiteral("mouse") << QStringLiteral("mouse");
    }

    // Back returns to the report where the reader left it, Forward to the page again.
    void backAndForward()
    {
        QFETCH(QString, back);
        QFETCH(QString, forward);
        for (int i = 0; i < 60; ++i) // a report longer than the window
            script().links["settings"].push_back({147, i == 59 ? ".\\listento.html" : ".\\hub.html"});
        QVERIFY(showDialog({true, false, false, false}));
        bool loaded = false, clicked = false, there = false, returned = false, again = false;
        int scrolled = 0, restored = -1;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                QWebEnginePage& view = *report.browser().page();
                scrolled =
                    evaluate(view, QStringLiteral("window.scrollTo(0, document.body.scrollHeight); window.scrollY"))
                        .toInt();
                clicked = clickLinkTo(report.browser(), QStringLiteral(".\\listento.html"));
                there = waitForDocument(view, helpPageUrl("listento.html"));
                const auto press = [&](const QString& how, bool backward) {
                    QWidget* focus = QApplication::focusWidget();
                    if (how == QLatin1String("mouse")) {
                        QWidget& surface = surfaceOf(report.browser());
                        QTest::mouseClick(&surface, backward ? Qt::BackButton : Qt::ForwardButton, {}, QPoint(50, 50));
                    } else if (how == QLatin1String("Backspace"))
                        QTest::keyClick(focus, Qt::Key_Backspace);
                    else
                        QTest::keyClick(focus, backward ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
                };
                press(back, true);
                returned = waitForDocument(view, pageUrl("zavtest.html"));
                waitUntil(
                    [&] { return (restored = evaluate(view, QStringLiteral("window.scrollY")).toInt()) == scrolled; },
                    5000, 20);
                press(forward, false);
                again = waitForDocument(view, helpPageUrl("listento.html"));
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QVERIFY2(scrolled > 0, "the report is too short to scroll");
        QVERIFY(clicked);
        QVERIFY2(there, "the link did not lead to the help page");
        QVERIFY2(returned, "Back did not return to the report");
        QCOMPARE(restored, scrolled);
        QVERIFY2(again, "Forward did not return to the help page");
    }

    // Above the report: the run's summary, with general advice counted as notes, and the Linux
    // line under the installer for Windows; Back and Forward buttons that follow the view's
    // history; a title that names the help page shown and goes back to the report's caption.
    void summaryAndButtonsAboveTheReport()
    {
        script().warnings["settings"] = {161, 156}; // static addresses (general advice), senders ignored
        script().links["hub"] = {{147, ".\\hub.html"}, {164, "https://zav.example.org/downloads/zav-hub-setup.exe"}};
        QVERIFY(showDialog({true, true, false, false}));
        bool loaded = false, clicked = false;
        QString summary;
        QStringList seen;
        const auto state = [](CReportDialog& report) {
            return report.windowTitle() + QLatin1String(report.controls().back().isEnabled() ? ", back" : "") +
                   QLatin1String(report.controls().forward().isEnabled() ? ", forward" : "");
        };
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                QWebEnginePage& view = *report.browser().page();
                summary = report.controls().summary().isVisible() ? report.controls().summary().text() : QString();
                seen << state(report);
                clicked = clickLinkTo(report.browser(), QStringLiteral(".\\hub.html"));
                waitForDocument(view, helpPageUrl("hub.html"));
                waitUntil([&] { return report.windowTitle().endsWith(QLatin1String("Hub")); }, 5000);
                seen << state(report);
                QTest::mouseClick(&report.controls().back(), Qt::LeftButton);
                waitForDocument(view, pageUrl("zavtest.html"));
                waitUntil([&] { return report.controls().forward().isEnabled(); }, 5000);
                seen << state(report);
                QTest::mouseClick(&report.controls().forward(), Qt::LeftButton);
                waitForDocument(view, helpPageUrl("hub.html"));
                waitUntil([&] { return report.windowTitle().endsWith(QLatin1String("Hub")); }, 5000);
                seen << state(report);
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QVERIFY(clicked);
        QCOMPARE(summary,
                 QStringLiteral("no errors, 1 warning, 1 note; Firewall and Scan for Zav Applications not run: "
                                "not selected\n"
                                "On Linux install the hub from your Zav software's Linux package (the download "
                                "above is for Windows), then start it as a service: sudo systemctl enable --now "
                                "zav-hub.service (see More Info)."));
        QCOMPARE(seen, (QStringList{QStringLiteral("Zav Diagnostics Report"),
                                    QStringLiteral("Zav Diagnostics Report - Hub, back"),
                                    QStringLiteral("Zav Diagnostics Report, forward"),
                                    QStringLiteral("Zav Diagnostics Report - Hub, back")}));
        // The summary is the window's: the report file holds the report alone.
        QVERIFY(readFile(reportDir_ / "zavtest.html").find("On Linux") == std::string::npos);
    }

    // Keys that the page does not use reach the window: Enter there closes nothing, Esc closes it.
    void keysAfterAClickInsideThePage()
    {
        QVERIFY(showDialog({true, false, false, false}));
        bool loaded = false, focusInside = false, openAfterEnter = false, openAfterEscape = true;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                QWidget& surface = surfaceOf(report.browser());
                QTest::mouseClick(&surface, Qt::LeftButton, {}, QPoint(surface.width() / 2, surface.height() - 20));
                waitUntil([&] { return report.browser().isAncestorOf(QApplication::focusWidget()); }, 5000);
                focusInside = report.browser().isAncestorOf(QApplication::focusWidget());
                const auto focus = [&]() -> QWidget* {
                    QWidget* widget = QApplication::focusWidget();
                    return widget != nullptr ? widget : &report;
                };
                QTest::keyClick(focus(), Qt::Key_Return);
                waitUntil([] { return false; }, 200); // time for the page to hand the key back
                openAfterEnter = report.isVisible();
                if (!openAfterEnter)
                    return;
                QTest::keyClick(focus(), Qt::Key_Escape);
                waitUntil([&] { return !report.isVisible(); }, 5000);
                openAfterEscape = report.isVisible();
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QVERIFY2(focusInside, "the click did not put the focus into the page");
        QVERIFY2(openAfterEnter, "Enter in the page closed the window");
        QVERIFY2(!openAfterEscape, "Esc in the page did not close the window");
        QVERIFY(dialog_->isVisible());
    }

    // Ctrl+S asks where, and writes the report file there byte for byte.
    void ctrlSSavesACopyOfTheReport()
    {
        script().links["hub"] = {{147, ".\\hub.html"}};
        QVERIFY(showDialog({true, true, false, false}));
        const TempDir elsewhere;
        const std::filesystem::path copy = elsewhere / "saved report.html";
        bool loaded = false;
        QStringList unexpected, missed;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                ModalWindows fileDialog;
                fileDialog.expect<QFileDialog>([&](QFileDialog& dialog) {
                    // As the user types the whole path into the name box and presses Save.
                    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        name->setText(QString::fromStdString(copy.string()));
                    static_cast<QDialog&>(dialog).accept(); // the file dialog's own, through its public base
                });
                QTest::mouseClick(&surfaceOf(report.browser()), Qt::LeftButton, {}, QPoint(5, 5));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
                unexpected = fileDialog.unexpected();
                missed = fileDialog.missed();
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QCOMPARE(missed, QStringList());
        QCOMPARE(unexpected, QStringList());
        QVERIFY(std::filesystem::exists(copy));
        QCOMPARE(readFile(copy), readFile(dir_->path() / "zavtest.html"));
    }

    // Ctrl+P opens Qt's print dialog; its "Print to File (PDF)" writes the report as a PDF file.
    void ctrlPPrintsToAPdfFile()
    {
        QVERIFY(showDialog({true, false, false, false}));
        const TempDir elsewhere;
        const std::filesystem::path pdf = elsewhere / "report.pdf";
        bool loaded = false, chosen = false, written = false;
        QStringList missed, unexpected;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                ModalWindows printDialog;
                printDialog.expect<QPrintDialog>([&](QPrintDialog& dialog) {
                    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
                    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
                    const int pdfEntry =
                        printers != nullptr ? printers->findText(QStringLiteral("Print to File (PDF)")) : -1;
                    chosen = pdfEntry >= 0 && file != nullptr;
                    if (chosen) {
                        printers->setCurrentIndex(pdfEntry);
                        file->setText(QString::fromStdString(pdf.string()));
                        dialog.accept();
                    } else
                        dialog.reject();
                });
                QTest::mouseClick(&surfaceOf(report.browser()), Qt::LeftButton, {}, QPoint(5, 5));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
                missed = printDialog.missed();
                unexpected = printDialog.unexpected();
                written = waitUntil(
                    [&] {
                        return readFile(pdf).starts_with("%PDF-") && readFile(pdf).find("%%EOF") != std::string::npos;
                    },
                    30000, 50);
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QCOMPARE(missed, QStringList());
        QCOMPARE(unexpected, QStringList());
        QVERIFY2(chosen, "the print dialog offers no \"Print to File (PDF)\"");
        QVERIFY2(written, "no PDF file was written");
    }

    // Ctrl+F asks for a text and finds it in the page; F3 goes on to the next match.
    void ctrlFFindsText()
    {
        QVERIFY(showDialog({true, true, false, false})); // two sections, each with "Test Passed"
        bool loaded = false;
        QList<std::pair<int, int>> results; // (active match, number of matches)
        QStringList missed;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                QWebEnginePage& page = *report.browser().page();
                connect(&page, &QWebEnginePage::findTextFinished, this, [&](const QWebEngineFindTextResult& result) {
                    results << std::pair{result.activeMatch(), result.numberOfMatches()};
                });
                ModalWindows askFor;
                askFor.expect<QInputDialog>([](QInputDialog& dialog) {
                    dialog.setTextValue(QStringLiteral("test passed"));
                    dialog.accept();
                });
                QTest::mouseClick(&surfaceOf(report.browser()), Qt::LeftButton, {}, QPoint(5, 5));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
                missed = askFor.missed();
                waitUntil([&] { return results.size() == 1; }, 10000);
                // The window is active again once the question is gone (offscreen, activated by hand).
                report.activateWindow();
                waitUntil([&] { return report.isActiveWindow() && report.focusWidget() != nullptr; }, 5000);
                QTest::keyClick(report.focusWidget() != nullptr ? report.focusWidget() : &report, Qt::Key_F3);
                waitUntil([&] { return results.size() == 2; }, 10000);
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QCOMPARE(missed, QStringList());
        QCOMPARE(results, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));
    }

    void aReportInAnyFolderLoads_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("the byte 0xE9, not UTF-8") << QByteArray("caf\xE9") << QByteArray("caf%E9");
        QTest::newRow("a #%? b") << QByteArray("a #%? b") << QByteArray("a%20%23%25%3F%20b");
    }

    // The report loads from a folder of any name, and its links still find the help pages.
    void aReportInAnyFolderLoads()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, encoded);
        workIn(raw.toStdString(), encoded);
        script().links["hub"] = {{147, ".\\hub.html"}};
        QVERIFY(showDialog({false, true, false, false}));
        bool loaded = false, clicked = false, shown = false, firstInHistory = false;
        QString text;
        const QString problem = runAndInspect(
            [&](CReportDialog& report) {
                // Nothing lies behind the report: Back from it leads nowhere.
                firstInHistory = waitUntil([&] { return !report.browser().page()->history()->canGoBack(); }, 5000);
                text = bodyText(*report.browser().page());
                clicked = clickLinkTo(report.browser(), QStringLiteral(".\\hub.html"));
                shown = waitForDocument(*report.browser().page(), helpPageUrl("hub.html"));
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY2(loaded, "the report did not load");
        QVERIFY2(text.startsWith(QLatin1String("Zav Diagnostics Report")), qPrintable(text));
        QVERIFY2(firstInHistory, "Back from the report leads to a page before it");
        QVERIFY(clicked);
        QVERIFY2(shown, "the link did not lead to the help page");
    }
};

SONDRIK_GUI_TEST_MAIN(ReportWindowTest)
#include "ReportWindowTest.moc"
