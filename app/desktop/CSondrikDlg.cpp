#include "app/desktop/CSondrikDlg.h"

#include "app/desktop/CReportDialog.h"
#include "app/desktop/QtCheckBox.h"
#include "app/runner/TestRun.h"
#include "platform/Services.h"
#include "report/zavTest.h"
#include "zav/EventLog.h"
#include "ui_SondrikDlg.h"

#include <QMessageBox>

#include <algorithm>
#include <string_view>

namespace {

// The keys of the tests, in the order of the check boxes they bind to: 1003, 1004, 1005, 1006.
constexpr std::array<std::string_view, 4> kTestKeys = {"settings", "hub", "firewall", "apps"};

// A caption with a close box and nothing else: the dialog keeps its size.
constexpr Qt::WindowFlags kFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

QString fromBytes(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CSondrikDlg::CSondrikDlg(const platform::Services& services, std::span<const TestKind> catalog, QWidget* parent)
    : QDialog(parent, kFrame), services_(services), ui_(std::make_unique<Ui::SondrikDlg>())
{
    initialise(catalog);
}

CSondrikDlg::~CSondrikDlg()
{
    destroyTests();
}

void CSondrikDlg::initialise(std::span<const TestKind> catalog)
{
    ui_->setupUi(this);
    const auto boxes = checkBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boundBoxes_[i] = std::make_unique<QtCheckBox>(*boxes[i]);
    connect(ui_->runTests, &QPushButton::clicked, this, &CSondrikDlg::runTests);
    connect(ui_->exit, &QPushButton::clicked, this, [this] { done(0); });
    connect(ui_->selectAll, &QPushButton::clicked, this, &CSondrikDlg::selectAll);
    connect(ui_->selectNone, &QPushButton::clicked, this, &CSondrikDlg::selectNone);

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
    for (std::size_t i = 0; i < kTestKeys.size(); ++i) {
        const auto kind = std::find_if(catalog.begin(), catalog.end(),
                                       [&](const TestKind& k) { return k.key == kTestKeys[i]; });
        if (kind != catalog.end()) // a test that does not exist yet leaves its check box without one
            tests_.push_back(kind->create(*boundBoxes_[i], services_));
    }
}

// Front first, each through its virtual destructor.
void CSondrikDlg::destroyTests()
{
    while (!tests_.empty())
        tests_.erase(tests_.begin());
}

void CSondrikDlg::done(int result)
{
    QDialog::done(result);
    destroyTests();
}

std::array<QCheckBox*, 4> CSondrikDlg::checkBoxes() const
{
    return {ui_->networkSettings, ui_->hub, ui_->firewall, ui_->scanForApplications};
}

void CSondrikDlg::runTests()
{
    const RunResult result =
        ::runTests(tests_, services_.cancel, [this](std::string_view text, std::string_view caption) {
            QMessageBox box(QMessageBox::Critical, fromBytes(caption), fromBytes(text), QMessageBox::Ok, this);
            box.exec();
        });
    if (result.outcome != RunOutcome::ReportWritten)
        return;
    CReportDialog report(this);
    report.exec();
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
