#pragma once

#include <QLoggingCategory>

// What is in front and who says so ("brisko.focus"); quiet unless asked for.
Q_DECLARE_LOGGING_CATEGORY(lcFocus)
