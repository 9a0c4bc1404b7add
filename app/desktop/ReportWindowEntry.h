// The report window module's one entry (ReportWindowEntry.cpp), declared for a program that links
// the report window in rather than loading the module.
#pragma once

#include "app/desktop/ReportWindow.h"

extern "C" app::ReportWindow* sondrik_make_report_window(QWidget* owner, const std::string& helpPages);
