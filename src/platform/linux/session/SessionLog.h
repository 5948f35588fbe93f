#pragma once

#include <QLoggingCategory>

// The session: the single instance, the tray ("brisko.session").
Q_DECLARE_LOGGING_CATEGORY(lcSession)
