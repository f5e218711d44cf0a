// A core source that breaks the rule twice: through a window's header and, one header down,
// through a widget header. Qt Core and the standard library are allowed.
#include "window.h"
#include "inner.h"

#include <QString>
#include <QtCore/QList>
#include <vector>
