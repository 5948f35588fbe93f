#pragma once

#include <QLoggingCategory>

// The native focus sources' log lines ("brisko.focus"): a compositor's focus
// report found, lost and back.
Q_DECLARE_LOGGING_CATEGORY(lcNativeFocus)
