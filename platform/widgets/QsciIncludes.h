#pragma once

// QScintilla's headers declare their signals and slots with Qt's "signals" and "slots" keywords,
// which this build switches off (QT_NO_KEYWORDS): they get the macros' names for the moment.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots
