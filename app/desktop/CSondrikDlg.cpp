#include "app/desktop/CSondrikDlg.h"

#include "app/desktop/CProgressDialog.h"
#include "app/desktop/ReportWindow.h"
#include "app/desktop/ReportWindowModule.h"
#include "app/desktop/watch/CWatchWindow.h"
#include "app/runner/RunSession.h"
#include "app/runner/RunSummary.h"
#include "platform/CancelSignal.h"
#include "report/ReportFormat.h"
#include "ui_SondrikDlg.h"
#include "zav/EventLog.h"

#include <QAction>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

namespace app {

namespace {

// A caption with a close box and nothing else: the dialog keeps its size.
constexpr Qt::WindowFlags kFrame =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// A run that ends within this time shows no progress window: it would only flash. The dialog
// does not take input meanwhile either way.
constexpr std::chrono::milliseconds kQuietRun{200};

QString fromBytes(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CSondrikDlg::CSondrikDlg(const platform::Services& services, std::span<const TestKind> catalog, QWidget* parent,
                         std::string helpPages)
    : QDialog(parent, kFrame), services_(services), ui_(std::make_unique<Ui::SondrikDlg>()),
      helpPages_(std::move(helpPages))
{
    initialise(catalog);
}

CSondrikDlg::~CSondrikDlg()
{
    destroyTests();
}

// The first paint is the moment to make the report window: the dialog is on the screen by then, and
// the user has yet to choose the tests.
void CSondrikDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (painted_)
        return;
    painted_ = true;
    QTimer::singleShot(0, this, &CSondrikDlg::prepareReportWindow);
}

void CSondrikDlg::prepareReportWindow()
{
    if (nextReport_ || !session_ || !isVisible())
        return;
    nextReport_ = ReportWindowModule::instance().make(this, helpPages_);
}

// The window made ahead, else one made now; none when the module cannot be loaded.
std::unique_ptr<ReportWindow> CSondrikDlg::takeReportWindow()
{
    if (nextReport_)
        return std::move(nextReport_);
    return ReportWindowModule::instance().make(this, helpPages_);
}

void CSondrikDlg::initialise(std::span<const TestKind> catalog)
{
    ui_->setupUi(this);
    connect(ui_->runTests, &QPushButton::clicked, this, &CSondrikDlg::runTests);
    connect(ui_->exit, &QPushButton::clicked, this, [this] { done(0); });
    connect(ui_->selectAll, &QPushButton::clicked, this, &CSondrikDlg::selectAll);
    connect(ui_->selectNone, &QPushButton::clicked, this, &CSondrikDlg::selectNone);
    // The window manager owns the caption's menu here and takes no items from the program: the
    // watch is the dialog's context menu item instead (right button, the Menu key), with a shortcut.
    auto* watch = new QAction(QStringLiteral("&Watch the Network..."), this);
    watch->setObjectName(QStringLiteral("watchTheNetwork"));
    watch->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    connect(watch, &QAction::triggered, this, &CSondrikDlg::watchNetwork);
    addAction(watch);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    createEventLog();
    selectAll();
    createTests(catalog);
    // The focus goes to the first tab stop, Run Tests, when the dialog is shown.
}

// The program's event log, source "sondrik" with its registration, made once per process before any
// test exists, so that the tests' transports can report to it.
void CSondrikDlg::createEventLog()
{
    zav::createEventLog("sondrik", true, services_);
}

void CSondrikDlg::createTests(std::span<const TestKind> catalog)
{
    session_ = std::make_unique<RunSession>(services_, catalog, progress_);
    for (const TestKind& kind : session_->kinds())
        testNames_.push_back(QString::fromLatin1(kind.name.data(), static_cast<qsizetype>(kind.name.size())));
}

void CSondrikDlg::destroyTests()
{
    session_.reset();
    testNames_.clear();
}

void CSondrikDlg::done(int result)
{
    QDialog::done(result);
    destroyTests();
    nextReport_.reset();
}

std::array<QCheckBox*, 4> CSondrikDlg::checkBoxes() const
{
    return {ui_->networkSettings, ui_->hub, ui_->firewall, ui_->scanForApplications};
}

void CSondrikDlg::runTests()
{
    runAndReport();
    // The next run's window is made once this run's is closed, not while it is shown.
    QTimer::singleShot(0, this, &CSondrikDlg::prepareReportWindow);
}

// The tests run on the session's thread behind a modal progress window whose Cancel ends the run.
// The selection is read here, when the run starts.
void CSondrikDlg::runAndReport()
{
    if (!session_)
        return;
    // The check boxes stand in the order of the program's own catalog, the order of the tests.
    Selection chosen;
    const auto boxes = checkBoxes();
    const std::span<const TestKind> boxOrder = testCatalog();
    for (std::size_t i = 0; i < boxes.size() && i < boxOrder.size(); ++i)
        if (boxes[i]->isChecked())
            chosen.emplace(boxOrder[i].key);

    CProgressDialog progress(session_->services().cancel, testNames_, this);
    connect(&progress_, &ProgressRelay::testBegan, &progress, &CProgressDialog::showTest);
    connect(&progress_, &ProgressRelay::waitBegan, &progress, &CProgressDialog::showWait);
    connect(&progress_, &ProgressRelay::waitOver, &progress, &CProgressDialog::clearWait);

    RunSession::Watch watch;
    watch.testStarted = [this](std::size_t index) { progress_.testStarted(testNames_[static_cast<qsizetype>(index)]); };
    // Tells the progress window that the run has ended, queued to this thread.
    watch.ended = [&progress] { QMetaObject::invokeMethod(&progress, &CProgressDialog::finish, Qt::QueuedConnection); };
    session_->start(chosen, std::string(report::kReportFileName), std::move(watch));
    // The report window is the one made ahead, or else made now, hidden: its web engine starts while
    // the tests run, in the time this thread would otherwise wait.
    const std::unique_ptr<ReportWindow> report = takeReportWindow();
    if (!session_->waitForEnd(kQuietRun))
        progress.exec(); // until the run's thread says it has ended
    RunFindings findings = session_->finish();

    if (findings.failure) {
        const std::string text = "The tests could not be run: " + *findings.failure;
        QMessageBox box(QMessageBox::Critical, fromBytes(kMessageCaption), fromBytes(text), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    if (findings.reportError) {
        QMessageBox box(QMessageBox::Critical, fromBytes(findings.reportError->caption),
                        fromBytes(findings.reportError->text), QMessageBox::Ok, this);
        box.exec();
    }
    if (findings.run.outcome != RunOutcome::ReportWritten)
        return;
    if (!report) {
        const QString text =
            QStringLiteral("The report was written to %1, but the report window could not be opened: %2")
                .arg(fromBytes(report::kReportFileName), ReportWindowModule::instance().error());
        QMessageBox box(QMessageBox::Critical, fromBytes(kMessageCaption), text, QMessageBox::Ok, this);
        box.exec();
        return;
    }
    std::vector<std::string> notes;
    for (const TestFindings& test : findings.tests)
        for (const AdviceNote& note : test.notes)
            notes.push_back(note.text);
    report->showSummary(summaryLine(session_->kinds(), findings.tests, false), notes);
    report->loadReport(std::move(findings.run.reportBytes));
    report->dialog().exec();
}

// The watch window, modal as the report window is; the watch ends with it.
void CSondrikDlg::watchNetwork()
{
    CWatchWindow window(services_, this);
    window.exec();
}

void CSondrikDlg::selectAll()
{
    setAll(true);
}

void CSondrikDlg::selectNone()
{
    setAll(false);
}

void CSondrikDlg::setAll(bool checked)
{
    for (QCheckBox* box : checkBoxes())
        box->setChecked(checked);
}

} // namespace app
