#pragma once

#include <QLoggingCategory>

// The Linux desktop's log lines ("brisko.platform"): displays, the tray, the
// single instance, the compositors' focus reports found and lost, and what the
// tap thread reports.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
// What is in front and who says so ("brisko.focus"); quiet unless asked for.
Q_DECLARE_LOGGING_CATEGORY(lcFocus)
