#include "platform/linux/focus/FocusLog.h"

Q_LOGGING_CATEGORY(lcFocus, "brisko.focus", QtWarningMsg)
