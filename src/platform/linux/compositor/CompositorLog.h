#pragma once

#include <QLoggingCategory>

// The compositors' focus reports found, lost or refused ("brisko.compositor").
Q_DECLARE_LOGGING_CATEGORY(lcCompositor)
