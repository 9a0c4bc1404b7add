// The report window: its layout and place, how it closes, and what its web view shows and follows.
#include "app/desktop/CBrowser.h"
#include "app/desktop/CReportDialog.h"
#include "app/desktop/CSondrikDlg.h"
#include "platform/Services.h"
#include "resources/Settings.h"

#include "Controls.h"
#include "GuiTestMain.h"
#include "ModalWindows.h"
#include "PlatformDoubles.h"
#include "ScriptedCatalog.h"
#include "TempDir.h"
#include "WebPage.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <optional>

using namespace gui_testing;
using testing_support::readFile;
using testing_support::ScopedWorkingDirectory;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

constexpr int kClose = 1, kBrowser = 1013, kRunTests = 1001, kSelectNone = 1010;
const std::vector<int> kBoxes = {1003, 1004, 1005, 1006};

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

std::vector<bool> checkStates(const QWidget& dialog)
{
    std::vector<bool> states;
    for (int id : kBoxes)
        states.push_back(control<QCheckBox>(dialog, id)->isChecked());
    return states;
}

} // namespace

class ReportWindowTest : public QObject {
    Q_OBJECT

private:
    TempDir storeDir_; // no store file: an empty registry
    testing_support::TestServices platform_{storeDir_ / "registry.reg"};
    const platform::Services& services_ = platform_.services();
    std::optional<TempDir> dir_;
    std::optional<ScopedWorkingDirectory> workingDirectory_;
    std::vector<TestKind> catalog_;
    std::optional<DesktopBrowserRecorder> desktopBrowser_;
    std::optional<CSondrikDlg> dialog_;

    QUrl pageUrl(const char* name) const
    {
        return QUrl::fromLocalFile(QString::fromStdString((dir_->path() / name).string()));
    }

    // Shows the selection dialog with `checked` as the states of its four boxes.
    bool showDialog(const std::vector<bool>& checked)
    {
        dialog_.emplace(services_, catalog_);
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
        resetScript();
        catalog_ = scriptedCatalog();
        dir_.emplace();
        workingDirectory_.emplace(dir_->path());
        desktopBrowser_.emplace();
    }

    void cleanup()
    {
        dialog_.reset();
        desktopBrowser_.reset();
        workingDirectory_.reset();
        dir_.reset();
    }

    void windowFollowsTheLayout()
    {
        QVERIFY(showDialog({false, false, false, false}));
        QString title;
        QSize size, minimum, maximum;
        Qt::WindowFlags flags;
        QRect close, browser;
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
                tabs = tabOrder(report, 1);
            },
            loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QCOMPARE(title, QStringLiteral("Zav Diagnostics Report"));
        const QSize expected = fromDialogUnits(0, 0, 440, 318).size();
        QCOMPARE(size, expected);
        QCOMPARE(minimum, expected);
        QCOMPARE(maximum, expected);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(owner, &*dialog_);
        QCOMPARE(close, fromDialogUnits(383, 297, 50, 14));
        QCOMPARE(closeText, QStringLiteral("Close"));
        QCOMPARE(browser, fromDialogUnits(7, 7, 426, 282));
        QVERIFY(closeTabStop);
        QVERIFY(browserTabStop);
        QCOMPARE(tabs, (std::vector<int>{kClose, kBrowser})); // the focus starts on the first tab stop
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

    // The report's links to pages beside it are written Windows style, ".\firewall.html".
    void aBackslashLinkReachesItsPageInTheView()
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
                handedOver = QTest::qWaitFor([&] { return !desktopBrowser_->opened.isEmpty(); }, 10000);
                // The view reports a load's start after it decided on it: a round trip through the page
                // lets that report arrive. A load that the view refuses then ends at once; one that it
                // goes on with ends late or not at all.
                evaluate(page, QStringLiteral("0"));
                settled = QTest::qWaitFor([&] { return loadEnds.size() == loadsStarted; }, 10000);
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
        const QString problem = runAndInspect([&](CReportDialog& report) { first = bodyText(*report.browser().page()); }, loaded);
        QCOMPARE(problem, QString());
        QVERIFY(loaded);
        QCOMPARE(readFile(dir_->path() / "zavtest.html"), reportFile({"hub"}));

        click(*dialog_, kSelectNone);
        control<QCheckBox>(*dialog_, 1006)->setChecked(true);
        loaded = false;
        const QString secondProblem = runAndInspect([&](CReportDialog& report) { second = bodyText(*report.browser().page()); }, loaded);
        QCOMPARE(secondProblem, QString());
        QVERIFY(loaded);
        QCOMPARE(readFile(dir_->path() / "zavtest.html"), reportFile({"apps"}));
        QVERIFY2(first.contains(QLatin1String("hub")), qPrintable(first));
        QVERIFY2(second.contains(QLatin1String("apps")), qPrintable(second));
        QVERIFY2(!second.contains(QLatin1String("hub")), qPrintable(second));
    }
};

SONDRIK_GUI_TEST_MAIN(ReportWindowTest)
#include "ReportWindowTest.moc"
